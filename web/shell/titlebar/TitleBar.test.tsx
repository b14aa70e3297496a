import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../testing/fakeShell';
import { buttonNamed, click, renderInDocument, type Mounted } from '../testing/renderInDocument';

const shell = { bridge: true };
vi.mock('../ipc', async () => {
  const { fakeShell } = await import('../testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => shell.bridge };
});

// The chat workspace and its switch exist only in a build that can chat.
const build = { chat: true };
vi.mock('../settings/buildSettings', async (original) => ({
  ...(await original<typeof import('../settings/buildSettings')>()),
  chatInBuild: () => build.chat,
}));

const { TitleBar } = await import('./TitleBar');
// Loaded ahead so that the title bar's first-use load resolves at once in the test.
await import('../guide/HelpManualModal');
type Props = Parameters<typeof TitleBar>[0];

function props(patch: Partial<Props> = {}): Props {
  return {
    saveFolderRoot: null,
    theme: 'dark',
    onToggleTheme: vi.fn(),
    onOpenSettings: vi.fn(),
    onOpenAccountSettings: vi.fn(),
    authSignedIn: false,
    authLoading: false,
    onSignOut: vi.fn(),
    workspaceMode: 'vault',
    onWorkspaceModeChange: vi.fn(),
    ...patch,
  };
}

const press = (el: Element, type: string, detail = 1) =>
  act(async () => {
    el.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, button: 0, detail }));
  });

describe('TitleBar', () => {
  let m: Mounted | undefined;
  beforeEach(() => {
    fakeShell.reset();
    shell.bridge = true;
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  it.each([
    { root: null, line: 'No vault folder chosen yet', tooltip: null },
    { root: '\\\\?\\C:\\Users\\me\\Vault', line: 'Vault', tooltip: 'C:\\Users\\me\\Vault' },
    { root: ' /home/me/QuillstackVault/ ', line: 'QuillstackVault', tooltip: '/home/me/QuillstackVault/' },
    { root: '/', line: '/', tooltip: '/' },
  ])('folder line for $root', async ({ root, line, tooltip }) => {
    m = await renderInDocument(<TitleBar {...props({ saveFolderRoot: root })} />);
    const folder = m.container.querySelector('.titlebar-folder')!;
    expect(folder.textContent).toBe(line);
    expect(folder.getAttribute('title')).toBe(tooltip);
  });

  it('inside the shell on Linux: platform class, window controls and a drag area', async () => {
    m = await renderInDocument(<TitleBar {...props()} />);
    expect(m.container.querySelector('header')?.className).toBe('qv-titlebar qv-titlebar-linux');
    expect(m.container.querySelector('[aria-label="Window controls"]')).not.toBeNull();
    const header = m.container.querySelector('header')!;
    expect(header.getAttribute('data-qs-drag-region')).toBe('true');

    // Every free part of the bar moves the window, its texts and logo too; controls do not.
    const dragging = () => fakeShell.calls.filter((c) => c.cmd === 'plugin:window|start_dragging');
    for (const free of ['.app-logo', '.titlebar-product', '.titlebar-folder', '.qv-titlebar-brand', '.titlebar-row', 'header']) {
      await press(m.container.querySelector(free)!, 'mousedown');
    }
    expect(dragging()).toHaveLength(6);
    expect(dragging()[0]).toEqual({ cmd: 'plugin:window|start_dragging', args: { label: 'main' } });
    for (const control of ['Open settings', 'Open user guide', 'Minimize window', 'Files workspace — browse and edit vault notes']) {
      await press(buttonNamed(m.container, control), 'mousedown');
      await press(buttonNamed(m.container, control), 'mousedown', 2);
    }
    expect(dragging()).toHaveLength(6);
    expect(fakeShell.commands()).not.toContain('plugin:window|toggle_maximize');
    // The second press of a double click maximises once and starts no drag.
    await press(m.container.querySelector('.titlebar-product')!, 'mousedown', 2);
    expect(dragging()).toHaveLength(6);
    expect(fakeShell.commands().filter((c) => c === 'plugin:window|toggle_maximize')).toHaveLength(1);
  });

  it('outside the shell: no platform class, no window controls, no drag area', async () => {
    shell.bridge = false;
    m = await renderInDocument(<TitleBar {...props()} />);
    expect(m.container.querySelector('header')?.className).toBe('qv-titlebar');
    expect(m.container.querySelector('[aria-label="Window controls"]')).toBeNull();
    expect(m.container.querySelector('[data-qs-drag-region]')).toBeNull();
  });

  it('sign button by sign-in state, and the Chat segment while signed out opens Account', async () => {
    const p = props({ authLoading: true });
    m = await renderInDocument(<TitleBar {...p} />);
    expect(m.container.textContent).not.toContain('Sign in');
    await click(buttonNamed(m.container, 'Chat workspace — sign in required'));
    expect(p.onOpenAccountSettings).toHaveBeenCalledTimes(1);
    expect(p.onWorkspaceModeChange).not.toHaveBeenCalled();
    await m.rerender(<TitleBar {...p} authLoading={false} />);
    await click(buttonNamed(m.container, 'Sign in to use AI chat'));
    expect(p.onOpenAccountSettings).toHaveBeenCalledTimes(2);
    await m.rerender(<TitleBar {...p} authLoading={false} authSignedIn workspaceMode="chat" />);
    expect(buttonNamed(m.container, 'Chat workspace — AI assistant').getAttribute('aria-pressed')).toBe('true');
    await click(buttonNamed(m.container, 'Sign out of Quillstack account'));
    expect(p.onSignOut).toHaveBeenCalled();
  });

  it('a build without chat shows no workspace switch and nothing else that leads to chat', async () => {
    build.chat = false;
    try {
      m = await renderInDocument(<TitleBar {...props({ signInAvailable: false })} />);
      expect(m.container.querySelector('[aria-label="Workspace"]')).toBeNull();
      expect(m.container.textContent).not.toMatch(/chat/i);
    } finally {
      build.chat = true;
    }
  });

  it('a build without sign-in says so where the sign button would be', async () => {
    m = await renderInDocument(<TitleBar {...props({ signInAvailable: false })} />);
    expect(m.container.querySelector('button[aria-label="Sign in to use AI chat"]')).toBeNull();
    expect(m.container.querySelector('.titlebar-no-signin')?.textContent).toBe('No sign-in');
  });

  it('opens the user guide from Help and closes it with Escape', async () => {
    m = await renderInDocument(<TitleBar {...props()} />);
    await click(buttonNamed(m.container, 'Open user guide'));
    await vi.waitFor(() => expect(m!.container.querySelector('#help-manual-title')).not.toBeNull(), { timeout: 15000 });
    await act(async () => undefined);
    const escape = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true });
    await act(async () => {
      window.dispatchEvent(escape);
    });
    expect(escape.defaultPrevented).toBe(true);
    expect(m.container.querySelector('#help-manual-title')).toBeNull();
  }, 20000);
});
