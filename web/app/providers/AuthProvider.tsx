import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import type { Session } from '@supabase/supabase-js';
import { isBackendConfigured } from '../../shell/settings/buildSettings';
import { getBackendClient } from '../../shell/auth/backendClient';
import { AuthContext, type AuthState } from '../../shell/auth/AuthContext';
import { NOT_CONFIGURED_SIGN_IN_MESSAGE, signInFailure } from '../../shell/auth/signInErrors';

export function AuthProvider({ children }: { children: ReactNode }) {
  const [configured] = useState(isBackendConfigured);
  const [session, setSession] = useState<Session | null>(null);
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    if (!configured) {
      setLoading(false);
      return;
    }
    let cancelled = false;
    let stop: () => void = () => undefined;
    const endWithoutSession = () => {
      if (cancelled) return;
      setSession(null);
      setLoading(false);
    };
    void (async () => {
      let client;
      try {
        client = await getBackendClient();
      } catch {
        endWithoutSession();
        return;
      }
      if (cancelled) return;
      client.auth.getSession().then(({ data, error }) => {
        if (cancelled) return;
        setSession(error ? null : data.session);
        setLoading(false);
      }, endWithoutSession);
      const { data } = client.auth.onAuthStateChange((_kind, next) => {
        setSession(next ?? null);
        setLoading(false);
      });
      // Reading the session lets the client refresh or end it; the change reaches us above.
      const recheck = () => void client.auth.getSession().catch(() => undefined);
      const onVisibility = () => {
        if (document.visibilityState === 'visible') recheck();
      };
      window.addEventListener('focus', recheck);
      document.addEventListener('visibilitychange', onVisibility);
      stop = () => {
        data.subscription.unsubscribe();
        window.removeEventListener('focus', recheck);
        document.removeEventListener('visibilitychange', onVisibility);
      };
    })();
    return () => {
      cancelled = true;
      stop();
    };
  }, [configured]);

  const signIn = useCallback(
    async (email: string, password: string) => {
      if (!configured) throw new Error(NOT_CONFIGURED_SIGN_IN_MESSAGE);
      const { error } = await (await getBackendClient()).auth.signInWithPassword({ email: email.trim(), password });
      if (error) throw signInFailure(error);
    },
    [configured],
  );

  const signOut = useCallback(async () => {
    if (!configured) {
      setSession(null);
      return;
    }
    const { error } = await (await getBackendClient()).auth.signOut();
    if (error) throw error;
  }, [configured]);

  const renewSession = useCallback(async () => {
    if (!configured) return null;
    const client = await getBackendClient();
    const { data, error } = await client.auth.refreshSession();
    const token = error ? null : (data.session?.access_token ?? null);
    // Only this computer's copy is ended: the service has already forgotten the session.
    if (token === null) await client.auth.signOut({ scope: 'local' }).catch(() => undefined);
    return token;
  }, [configured]);

  const value = useMemo<AuthState>(
    () => ({ session, user: session?.user ?? null, loading, configured, signIn, signOut, renewSession }),
    [session, loading, configured, signIn, signOut, renewSession],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}
