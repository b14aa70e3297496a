import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { authValue, sessionFor } from '../testing/authValue';
import { buttonNamed, click, renderInDocument, type Mounted } from '../testing/renderInDocument';
import { AuthContext, type AuthState } from './AuthContext';

const build = { devGateway: false };
const opened: string[] = [];
vi.mock('../settings/buildSettings', () => ({
  isDevGatewayPath: () => build.devGateway,
  signUpUrl: () => 'https://site.example/signup',
}));
vi.mock('../links/openExternalUrl', () => ({ openExternalUrl: async (url: string) => void opened.push(url) }));

const { AccountPanel } = await import('./AccountPanel');

function type(input: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  setter.call(input, value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

describe('AccountPanel', () => {
  let m: Mounted | undefined;
  const toasts: string[] = [];
  const view = (auth: AuthState) => (
    <AuthContext.Provider value={auth}>
      <AccountPanel onToast={(t) => toasts.push(t)} />
    </AuthContext.Provider>
  );
  beforeEach(() => {
    build.devGateway = false;
    toasts.length = 0;
    opened.length = 0;
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  it.each([
    {
      name: 'not configured',
      auth: authValue({ configured: false }),
      dev: true,
      text: /^Sign-in is not available in this build\. Files, search and the built-in memory packs work without it\.$/,
    },
    {
      name: 'dev gateway, even signed in',
      auth: authValue({ session: sessionFor('u1') }),
      dev: true,
      text: /^This build was made for the development server, so sign-in and chat are not available here\./,
    },
    { name: 'loading', auth: authValue({ loading: true }), dev: false, text: /^Checking sign-in…$/ },
    { name: 'signed in', auth: authValue({ session: sessionFor('u1', 'me@example.com') }), dev: false, text: /^Signed in as me@example\.com/ },
    { name: 'signed in without e-mail', auth: authValue({ session: sessionFor('u1', '') }), dev: false, text: /^Signed in as u1/ },
    { name: 'session without user', auth: { ...authValue({ session: sessionFor('u1') }), user: null }, dev: false, text: /Sign in to use AI chat/ },
  ])('$name', async ({ auth, dev, text }) => {
    build.devGateway = dev;
    m = await renderInDocument(view(auth));
    expect(m.container.textContent?.trim()).toMatch(text);
  });

  it('keeps Sign in disabled until both fields hold text, and sends the password as typed', async () => {
    const auth = authValue();
    auth.signIn = vi.fn(async () => undefined);
    m = await renderInDocument(view(auth));
    const [email, password] = [...m.container.querySelectorAll('input')];
    const submit = buttonNamed(m.container, 'Sign in');
    await act(async () => type(email, '   '));
    await act(async () => type(password, ' pw '));
    expect(submit.disabled).toBe(true);
    await act(async () => type(email, ' me@example.com '));
    expect(submit.disabled).toBe(false);
    await act(async () => {
      m!.container.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
    });
    expect(auth.signIn).toHaveBeenCalledWith(email.value, ' pw ');
    expect(email.value.trim()).toBe('me@example.com');
    expect(toasts).toEqual(['Signed in.']);
    expect(password.value).toBe('');
    expect(email.value.trim()).toBe('me@example.com');
  });

  it.each([
    { failure: new Error('Invalid login credentials'), shown: 'Invalid login credentials' },
    { failure: new Error(''), shown: null },
  ])('a refused sign-in shows $shown and keeps both fields', async ({ failure, shown }) => {
    const auth = authValue();
    auth.signIn = async () => {
      throw failure;
    };
    m = await renderInDocument(view(auth));
    const [email, password] = [...m.container.querySelectorAll('input')];
    await act(async () => type(email, 'me@example.com'));
    await act(async () => type(password, 'wrong'));
    await act(async () => {
      m!.container.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
    });
    expect(m.container.querySelector('[role="alert"]')?.textContent ?? null).toBe(shown);
    expect(password.value).toBe('wrong');
    expect(toasts).toEqual([]);
  });

  it('signs out with a toast, and opens the sign-up page in the browser', async () => {
    const auth = authValue({ session: sessionFor('u1') });
    auth.signOut = vi.fn(async () => undefined);
    m = await renderInDocument(view(auth));
    await click(buttonNamed(m.container, 'Sign out'));
    expect(toasts).toEqual(['Signed out.']);
    await m.rerender(view(authValue()));
    await click(buttonNamed(m.container, 'Create a new account'));
    expect(opened).toEqual(['https://site.example/signup']);
  });
});
