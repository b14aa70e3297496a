import { act, useContext } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sessionFor } from '../../shell/testing/authValue';
import { renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import { AuthContext, type AuthState } from '../../shell/auth/AuthContext';

type Change = (kind: string, session: unknown) => void;
const backend = {
  configured: true,
  created: 0,
  stored: null as unknown,
  getSessionCalls: 0,
  signInArgs: [] as unknown[],
  signInError: null as null | { message: string },
  subscribers: [] as Change[],
  unsubscribed: 0,
};

vi.mock('../../shell/settings/buildSettings', () => ({ isBackendConfigured: () => backend.configured }));
vi.mock('../../shell/auth/backendClient', () => ({
  getBackendClient: () => {
    backend.created++;
    return {
      auth: {
        getSession: async () => {
          backend.getSessionCalls++;
          return { data: { session: backend.stored }, error: null };
        },
        onAuthStateChange: (cb: Change) => {
          backend.subscribers.push(cb);
          return { data: { subscription: { unsubscribe: () => backend.unsubscribed++ } } };
        },
        signInWithPassword: async (args: unknown) => {
          backend.signInArgs.push(args);
          if (backend.signInError) return { data: {}, error: backend.signInError };
          backend.stored = sessionFor('u1');
          for (const s of backend.subscribers) s('SIGNED_IN', backend.stored);
          return { data: {}, error: null };
        },
        signOut: async () => {
          backend.stored = null;
          for (const s of backend.subscribers) s('SIGNED_OUT', null);
          return { error: null };
        },
      },
    };
  },
}));

const { AuthProvider } = await import('./AuthProvider');
const { useAuth } = await import('../../shell/auth/useAuth');

let latest: AuthState;
function Probe() {
  latest = useContext(AuthContext)!;
  return null;
}
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

describe('AuthProvider', () => {
  let m: Mounted | undefined;
  beforeEach(() => {
    Object.assign(backend, {
      configured: true,
      created: 0,
      stored: null,
      getSessionCalls: 0,
      signInArgs: [],
      signInError: null,
      subscribers: [],
      unsubscribed: 0,
    });
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  it('unconfigured: leaves loading, creates no client, signIn fails, signOut clears', async () => {
    backend.configured = false;
    m = await renderInDocument(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    );
    expect(latest).toMatchObject({ loading: false, configured: false, session: null, user: null });
    await expect(latest.signIn('a@b.c', 'pw')).rejects.toThrow(/^Sign-in is not available in this build\.$/);
    await latest.signOut();
    expect(backend.created).toBe(0);
  });

  it('restores a stored session and follows sign-in and sign-out', async () => {
    backend.stored = sessionFor('u0');
    m = await renderInDocument(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    );
    await settle();
    expect(latest).toMatchObject({ loading: false, configured: true });
    expect(latest.user?.id).toBe('u0');
    await act(() => latest.signOut());
    expect(latest.session).toBeNull();
    await act(() => latest.signIn('  me@example.com ', ' pass word '));
    expect(backend.signInArgs).toEqual([{ email: 'me@example.com', password: ' pass word ' }]);
    expect(latest.user?.id).toBe('u1');
  });

  it.each([
    { message: 'TypeError: Failed to fetch', shown: /^Could not reach sign-in servers\. Check your internet connection\./ },
    { message: 'Invalid login credentials', shown: /^That email and password do not match an account\. Check both and try again\.$/ },
  ])('a refused sign-in ($message)', async ({ message, shown }) => {
    backend.signInError = { message };
    m = await renderInDocument(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    );
    await settle();
    await expect(latest.signIn('a@b.c', 'x')).rejects.toThrow(shown);
    expect(latest.session).toBeNull();
  });

  it('asks for the session again on focus and when the page becomes visible, and cleans up', async () => {
    m = await renderInDocument(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    );
    await settle();
    const before = backend.getSessionCalls;
    window.dispatchEvent(new Event('focus'));
    document.dispatchEvent(new Event('visibilitychange'));
    expect(backend.getSessionCalls).toBe(before + 2);
    await m.unmount();
    m = undefined;
    expect(backend.unsubscribed).toBe(1);
    window.dispatchEvent(new Event('focus'));
    expect(backend.getSessionCalls).toBe(before + 2);
  });

  it('useAuth outside the provider names both', async () => {
    function Outside() {
      useAuth();
      return null;
    }
    const spy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(renderInDocument(<Outside />)).rejects.toThrow('useAuth must be used within AuthProvider');
    spy.mockRestore();
  });
});
