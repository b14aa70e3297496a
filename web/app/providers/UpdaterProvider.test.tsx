import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../../shell/testing/fakeShell';
import { buttonNamed, click, renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';

const shell = { bridge: true };
vi.mock('../../shell/ipc', async () => {
  const { fakeShell } = await import('../../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => shell.bridge };
});

const { UpdaterProvider } = await import('./UpdaterProvider');
const { UpdateBanner } = await import('../../shell/updates/UpdateBanner');
const { AppUpdatesSection } = await import('../../shell/updates/AppUpdatesSection');

const view = () => (
  <UpdaterProvider>
    <UpdateBanner />
    <AppUpdatesSection />
  </UpdaterProvider>
);
const flush = () => act(async () => undefined);

describe('UpdaterProvider in the shell', () => {
  let m: Mounted | undefined;
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
    fakeShell.reset();
    shell.bridge = true;
    vi.stubEnv('VITE_UPDATE_SERVER', 'https://updates.example.org/latest.json');
    fakeShell.answer('plugin:app|version', () => '0.1.6');
    fakeShell.answer('plugin:updater|check', () => ({ rid: 4, version: '1.2.0', body: '' }));
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
    vi.useRealTimers();
    vi.unstubAllEnvs();
  });

  it('a build without an update server never checks, shows no banner and says so', async () => {
    vi.stubEnv('VITE_UPDATE_SERVER', '');
    m = await renderInDocument(view());
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5_000);
    });
    expect(fakeShell.commands()).not.toContain('plugin:updater|check');
    expect(m.container.querySelector('.update-banner')).toBeNull();
    expect(m.container.textContent).toBe('App updatesUpdates are not available in this build.');
  });

  it('reads the version, checks 1.5 s after start, and installs with progress from the channel', async () => {
    let channel = '';
    fakeShell.answer('plugin:updater|download_and_install', async (args) => {
      channel = String(args.onEvent);
      fakeShell.emit(channel, { event: 'Started', data: { contentLength: 3 } });
      fakeShell.emit(channel, { event: 'Progress', data: { chunkLength: 1 } });
      fakeShell.emit(channel, { event: 'Progress', data: { chunkLength: 1 } });
      await flush();
      expect(m!.container.querySelector('.update-banner p')?.textContent).toBe('Installing update… 2%');
      fakeShell.emit(channel, { event: 'Finished' });
      await flush();
      expect(m!.container.querySelector('.update-banner p')?.textContent).toBe('Installing update… 100%');
      return null;
    });
    m = await renderInDocument(view());
    await flush();
    expect(m.container.textContent).toContain('Installed version 0.1.6');
    await act(() => vi.advanceTimersByTimeAsync(1499));
    expect(fakeShell.commands()).not.toContain('plugin:updater|check');
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(m.container.querySelector('.update-banner')?.textContent).toContain('Quillstack 1.2.0 is ready to install.');

    await click(buttonNamed(m.container.querySelector('.update-banner')!, 'Update now'));
    await vi.waitFor(() => expect(fakeShell.commands()).toContain('plugin:process|restart'));
    expect(fakeShell.calls.find((c) => c.cmd === 'plugin:updater|download_and_install')?.args).toEqual({
      rid: 4,
      onEvent: channel,
    });
    expect(channel.startsWith('__CHANNEL__:')).toBe(true);
    expect(fakeShell.listenerCount(channel)).toBe(0);
    expect(fakeShell.calls.at(-1)).toEqual({ cmd: 'plugin:process|restart', args: {} });
    expect(localStorage.getItem('quillstack.updateDismissedVersion')).toBe('');
  });

  it('"Later" hides the banner and is stored', async () => {
    m = await renderInDocument(view());
    await act(() => vi.advanceTimersByTimeAsync(1500));
    await click(buttonNamed(m.container, 'Later'));
    expect(m.container.querySelector('.update-banner')).toBeNull();
    expect(localStorage.getItem('quillstack.updateDismissedVersion')).toBe('1.2.0');
    expect(m.container.textContent).toContain('Version 1.2.0 was found at last check and postponed with Later.');
    expect(m.container.textContent).not.toContain('Update now');
  });

  it('outside the shell: no version call, no check, nothing drawn', async () => {
    shell.bridge = false;
    m = await renderInDocument(view());
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(fakeShell.calls).toEqual([]);
    expect(m.container.innerHTML).toBe('');
  });
});
