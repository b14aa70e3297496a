import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthContext, type AuthState } from '../shell/auth/AuthContext';
import { authValue, sessionFor } from '../shell/testing/authValue';
import { buttonNamed, click, renderInDocument, shownElement, type Mounted } from '../shell/testing/renderInDocument';
import { AppRoot } from './AppRoot';

// The chat workspace and its switch exist only in a build that can chat.
const build = vi.hoisted(() => ({ chat: true }));
vi.mock('../shell/settings/buildSettings', async (original) => ({
  ...(await original<typeof import('../shell/settings/buildSettings')>()),
  chatInBuild: () => build.chat,
}));

const view = (auth: AuthState) => (
  <AuthContext.Provider value={auth}>
    <AppRoot />
  </AuthContext.Provider>
);

function shownWorkspace(root: HTMLElement): string {
  const wrappers = [...root.querySelectorAll<HTMLElement>('.workspace-wrapper')];
  expect(wrappers).toHaveLength(2);
  const shown = wrappers.filter((w) => !w.hidden);
  expect(shown).toHaveLength(1);
  return shown[0] === wrappers[0] ? 'vault' : 'chat';
}

const toastText = (root: HTMLElement) => root.querySelector('.app-toast')?.textContent ?? null;
const toastLook = (root: HTMLElement) => {
  const toast = root.querySelector('.app-toast')!;
  return { role: toast.getAttribute('role'), classes: toast.className, icon: toast.querySelector('svg.app-toast-icon') !== null };
};
const settingsOpen = (root: HTMLElement) => root.querySelector('#settings-dialog-title') !== null;

describe('AppRoot', () => {
  let m: Mounted | undefined;
  beforeEach(() => localStorage.clear());
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
    vi.useRealTimers();
  });

  it('starts on Files and shows a saved Chat once a signed-in user is known', async () => {
    localStorage.setItem('murrowen.workspaceMode', 'chat');
    const signedIn = authValue({ session: sessionFor('u1') });
    m = await renderInDocument(view({ ...signedIn, loading: true, session: null, user: null }));
    expect(shownWorkspace(m.container)).toBe('vault');
    await m.rerender(view(signedIn));
    expect(shownWorkspace(m.container)).toBe('chat');
    expect(localStorage.getItem('quillstack.workspaceMode')).toBe('chat');
  });

  it('with nobody signed in a saved Chat falls back to Files, stored, and Chat opens Settings', async () => {
    localStorage.setItem('quillstack.workspaceMode', 'chat');
    m = await renderInDocument(view(authValue()));
    expect(shownWorkspace(m.container)).toBe('vault');
    expect(localStorage.getItem('quillstack.workspaceMode')).toBe('vault');
    await click(buttonNamed(m.container, 'Chat workspace — sign in required'));
    expect(shownWorkspace(m.container)).toBe('vault');
    await shownElement(m.container, '#settings-dialog-title');
    expect(settingsOpen(m.container)).toBe(true);
  });

  it('the workspace switch shows and stores the chosen mode', async () => {
    m = await renderInDocument(view(authValue({ session: sessionFor('u1') })));
    await click(buttonNamed(m.container, 'Chat workspace — AI assistant'));
    expect(shownWorkspace(m.container)).toBe('chat');
    expect(localStorage.getItem('quillstack.workspaceMode')).toBe('chat');
    await click(buttonNamed(m.container, 'Files workspace — browse and edit vault notes'));
    expect(localStorage.getItem('quillstack.workspaceMode')).toBe('vault');
  });

  it('signing out from the title bar shows Files, stores it, turns advanced settings off and says so', async () => {
    const auth = authValue({ session: sessionFor('u1') });
    auth.signOut = vi.fn(async () => undefined);
    m = await renderInDocument(view(auth));
    await click(buttonNamed(m.container, 'Chat workspace — AI assistant'));
    await click(buttonNamed(m.container, 'Open settings'));
    await shownElement(m.container, '.settings-advanced input');
    await click(m.container.querySelector('.settings-advanced input')!);
    expect(m.container.textContent).toContain('File Settings');
    await click(buttonNamed(m.container, 'Sign out of Quillstack account'));
    expect(auth.signOut).toHaveBeenCalled();
    expect(shownWorkspace(m.container)).toBe('vault');
    expect(localStorage.getItem('quillstack.workspaceMode')).toBe('vault');
    expect(toastText(m.container)).toBe('Signed out. Your files are still available.');
    expect(toastLook(m.container)).toEqual({ role: 'status', classes: 'app-toast qv-alert qv-alert-success', icon: true });
    expect(m.container.querySelector<HTMLInputElement>('.settings-advanced input')!.checked).toBe(false);
  });

  it('a failed sign-out toasts its message and changes nothing else', async () => {
    const auth = authValue({ session: sessionFor('u1') });
    auth.signOut = async () => {
      throw new Error('Could not reach the service');
    };
    m = await renderInDocument(view(auth));
    await click(buttonNamed(m.container, 'Chat workspace — AI assistant'));
    await click(buttonNamed(m.container, 'Sign out of Quillstack account'));
    expect(toastText(m.container)).toBe('Could not reach the service');
    // A failure reads as one: the error colour, an alert icon and an alert for screen readers.
    expect(toastLook(m.container)).toEqual({ role: 'alert', classes: 'app-toast qv-alert qv-alert-danger', icon: true });
    expect(shownWorkspace(m.container)).toBe('chat');
  });

  it('a session ended elsewhere while Chat shows falls back to Files and stores it', async () => {
    const signedIn = authValue({ session: sessionFor('u1') });
    m = await renderInDocument(view(signedIn));
    await click(buttonNamed(m.container, 'Chat workspace — AI assistant'));
    await m.rerender(view(authValue()));
    expect(shownWorkspace(m.container)).toBe('vault');
    expect(localStorage.getItem('quillstack.workspaceMode')).toBe('vault');
  });

  it('another signed-in user turns advanced settings off', async () => {
    m = await renderInDocument(view(authValue({ session: sessionFor('u1') })));
    await click(buttonNamed(m.container, 'Open settings'));
    await shownElement(m.container, '.settings-advanced input');
    await click(m.container.querySelector('.settings-advanced input')!);
    expect(m.container.querySelector<HTMLInputElement>('.settings-advanced input')!.checked).toBe(true);
    await m.rerender(view(authValue({ session: sessionFor('u2') })));
    expect(m.container.querySelector<HTMLInputElement>('.settings-advanced input')!.checked).toBe(false);
  });

  it.each([
    { ctrlKey: true, metaKey: false, shiftKey: true, code: 'Space', key: ' ', opens: true },
    { ctrlKey: false, metaKey: true, shiftKey: true, code: 'Space', key: ' ', opens: true },
    { ctrlKey: true, metaKey: false, shiftKey: false, code: 'Space', key: ' ', opens: false },
    { ctrlKey: false, metaKey: false, shiftKey: true, code: 'Space', key: ' ', opens: false },
  ])('quick capture on ctrl $ctrlKey meta $metaKey shift $shiftKey: $opens', async ({ opens, ...chord }) => {
    m = await renderInDocument(view(authValue()));
    const event = new KeyboardEvent('keydown', { ...chord, bubbles: true, cancelable: true });
    await act(async () => {
      document.body.dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(opens);
    // The dialog's file is fetched on its first opening.
    const dialog = '[role="dialog"][aria-labelledby="quick-capture-title"]';
    if (opens) await shownElement(m.container, dialog);
    expect(m.container.querySelector(dialog) !== null).toBe(opens);
  });

  it('the theme toggle flips the theme and stores it', async () => {
    localStorage.setItem('quillstack.theme', 'dark');
    m = await renderInDocument(view(authValue()));
    expect(document.documentElement.dataset.theme).toBe('dark');
    expect(m.container.querySelector('.app-shell')?.classList.contains('theme-dark')).toBe(true);
    await click(buttonNamed(m.container, 'Switch to light theme'));
    expect(document.documentElement.dataset.theme).toBe('light');
    expect(localStorage.getItem('quillstack.theme')).toBe('light');
  });

  it('a first start stores the theme the system preference gave', async () => {
    vi.stubGlobal('matchMedia', (q: string) => ({ matches: q === '(prefers-color-scheme: light)' }));
    m = await renderInDocument(view(authValue()));
    expect(localStorage.getItem('quillstack.theme')).toBe('light');
    expect(document.documentElement.dataset.theme).toBe('light');
    vi.unstubAllGlobals();
  });

  it('no sign button while the sign-in state loads', async () => {
    m = await renderInDocument(view(authValue({ loading: true })));
    const labels = [...m.container.querySelectorAll('button')].map((b) => b.getAttribute('aria-label'));
    expect(labels).not.toContain('Sign in to use AI chat');
    expect(labels).not.toContain('Sign out of Quillstack account');
  });
});
