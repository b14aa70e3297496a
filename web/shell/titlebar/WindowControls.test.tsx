import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { fakeShell } from '../testing/fakeShell';
import { buttonNamed, click, renderInDocument, type Mounted } from '../testing/renderInDocument';

vi.mock('../ipc', async () => {
  const { fakeShell } = await import('../testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});

const { WindowControls } = await import('./WindowControls');
const { WINDOW_RESIZED_EVENT } = await import('../window/windowApi');

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

describe('WindowControls', () => {
  let maximized = false;
  let mounted: Mounted | undefined;
  beforeEach(() => {
    fakeShell.reset();
    maximized = false;
    fakeShell.answer('plugin:window|is_maximized', () => maximized);
    fakeShell.answer('plugin:event|listen', () => 5);
  });
  afterEach(async () => {
    await mounted?.unmount();
    mounted = undefined;
  });

  it('follows the maximised state through resize events', async () => {
    maximized = true;
    mounted = await renderInDocument(<WindowControls />);
    await settle();
    expect(buttonNamed(mounted.container, 'Restore window').title).toBe('Restore');
    maximized = false;
    fakeShell.emit(WINDOW_RESIZED_EVENT);
    await settle();
    expect(buttonNamed(mounted.container, 'Maximize window').title).toBe('Maximize');
  });

  it('sends each window command for window main', async () => {
    mounted = await renderInDocument(<WindowControls />);
    await settle();
    for (const name of ['Minimize window', 'Maximize window', 'Close window']) await click(buttonNamed(mounted.container, name));
    const sent = fakeShell.calls.filter((c) => /minimize|toggle_maximize|\|close/.test(c.cmd));
    expect(sent).toEqual([
      { cmd: 'plugin:window|minimize', args: { label: 'main' } },
      { cmd: 'plugin:window|toggle_maximize', args: { label: 'main' } },
      { cmd: 'plugin:window|close', args: { label: 'main' } },
    ]);
  });

  it('makes no resize subscription when the first query fails', async () => {
    fakeShell.answer('plugin:window|is_maximized', () => Promise.reject('no window'));
    mounted = await renderInDocument(<WindowControls />);
    await settle();
    expect(fakeShell.commands()).not.toContain('plugin:event|listen');
    expect(buttonNamed(mounted.container, 'Maximize window')).toBeTruthy();
  });

  it('removes its subscription at unmount, also one that completes afterwards', async () => {
    let release!: (id: number) => void;
    fakeShell.answer('plugin:event|listen', () => new Promise<number>((resolve) => (release = resolve)));
    const m = await renderInDocument(<WindowControls />);
    await settle();
    await m.unmount();
    release(9);
    await settle();
    expect(fakeShell.listenerCount(WINDOW_RESIZED_EVENT)).toBe(0);
    expect(fakeShell.commands()).toContain('plugin:event|unlisten');
  });
});
