import type { Session } from '@supabase/supabase-js';
import type { AuthState } from '../auth/AuthContext';

export function sessionFor(id: string, email = `${id}@example.com`): Session {
  return {
    access_token: 'token',
    refresh_token: 'refresh',
    expires_in: 3600,
    token_type: 'bearer',
    user: { id, email, app_metadata: {}, user_metadata: {}, aud: 'authenticated', created_at: '' },
  } as Session;
}

export function authValue(patch: Partial<AuthState> = {}): AuthState {
  const session = patch.session ?? null;
  return {
    session,
    user: session?.user ?? null,
    loading: false,
    configured: true,
    signIn: async () => undefined,
    signOut: async () => undefined,
    ...patch,
  };
}
