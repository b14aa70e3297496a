import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AuthContext } from '../../shell/auth/AuthContext';
import { authValue } from '../../shell/testing/authValue';
import { buttonNamed, click, renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import { settingsDialogProps } from './settingsDialogProps';
import { SettingsDialog, type SettingsDialogProps } from './SettingsDialog';

// The Account page's words follow whether the build can chat.
const build = vi.hoisted(() => ({ chat: true }));
vi.mock('../../shell/settings/buildSettings', async (original) => ({
  ...(await original<typeof import('../../shell/settings/buildSettings')>()),
  chatInBuild: () => build.chat,
}));

const props = settingsDialogProps;

const view = (p: SettingsDialogProps) => (
  <AuthContext.Provider value={authValue()}>
    <SettingsDialog {...p} />
  </AuthContext.Provider>
);

function menuLabels(root: HTMLElement): string[] {
  return [...root.querySelectorAll('.settings-menu-label')].map((e) => e.textContent ?? '');
}
const activeTitle = (root: HTMLElement) => root.querySelector('.settings-section-title')?.textContent;

describe('SettingsDialog', () => {
  let m: Mounted | undefined;
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  it('draws nothing while closed', async () => {
    m = await renderInDocument(view(props({ open: false })));
    expect(m.container.innerHTML).toBe('');
  });

  it('opens on Account every time, whatever was shown when it closed', async () => {
    const p = props();
    m = await renderInDocument(view(p));
    expect(activeTitle(m.container)).toBe('Account');
    await click(buttonNamed(m.container, 'Chat SettingsPrompts · templates · chat prefs'));
    expect(activeTitle(m.container)).toBe('Chat Settings');
    await m.rerender(view({ ...p, open: false }));
    await m.rerender(view(p));
    expect(activeTitle(m.container)).toBe('Account');
  });

  it('shows File Settings only with advanced settings and leaves it when they go off', async () => {
    const p = props({ showAdvancedSettings: true });
    m = await renderInDocument(view(p));
    expect(menuLabels(m.container)).toEqual(['Account', 'Chat Settings', 'File Settings']);
    await click(buttonNamed(m.container, 'File SettingsLibrary · import · search'));
    expect(activeTitle(m.container)).toBe('File Settings');
    await m.rerender(view({ ...p, showAdvancedSettings: false }));
    expect(menuLabels(m.container)).toEqual(['Account', 'Chat Settings']);
    expect(activeTitle(m.container)).toBe('Account');
  });

  it('in a build without chat, Account and its menu entry offer no sign-in for chat', async () => {
    build.chat = false;
    try {
      m = await renderInDocument(view(props()));
      expect(buttonNamed(m.container, 'AccountUpdates · advanced settings')).toBeTruthy();
      const header = m.container.querySelector('.settings-dialog-header, .settings-subtitle')?.textContent ?? '';
      expect(header).not.toMatch(/chat/i);
      expect(m.container.querySelector('.settings-section')?.textContent).toContain('App updates and the advanced settings.');
      expect(m.container.querySelector('.settings-section-header, .settings-section')?.textContent).not.toContain('through the Quillstack gateway');
    } finally {
      build.chat = true;
    }
  });

  it('opens every page at its top, not where the page before was scrolled to', async () => {
    m = await renderInDocument(view(props({ showAdvancedSettings: true })));
    const content = m.container.querySelector<HTMLElement>('.settings-content')!;
    let top = 0;
    Object.defineProperty(content, 'scrollTop', { get: () => top, set: (v: number) => void (top = v), configurable: true });
    for (const page of ['Chat SettingsPrompts · templates · chat prefs', 'File SettingsLibrary · import · search', 'AccountSign in for AI chat']) {
      top = 640;
      await click(buttonNamed(m.container, page));
      expect(top, page).toBe(0);
    }
  });

  it('a library path of spaces counts as none in Chat Settings', async () => {
    m = await renderInDocument(view(props({ libraryFolderPath: '   ', showAdvancedSettings: true })));
    await click(buttonNamed(m.container, 'Chat SettingsPrompts · templates · chat prefs'));
    const text = m.container.textContent ?? '';
    expect(text).toContain('Choose your library folder during setup first to install memory packs.');
    expect(text).toContain('Choose your library folder during setup first to edit categories and prompt templates.');
    expect(text).toContain('Choose your library folder during setup first to configure AI prefill and silent save');
  });

  it('the advanced box reports its change, and close and backdrop call onClose', async () => {
    const p = props();
    m = await renderInDocument(view(p));
    await click(m.container.querySelector('.settings-advanced input')!);
    expect(p.onSetShowAdvancedSettings).toHaveBeenCalledWith(true);
    await click(buttonNamed(m.container, 'Close settings'));
    await click(m.container.querySelector('.qv-modal-backdrop')!);
    expect(p.onClose).toHaveBeenCalledTimes(2);
  });

  it('closes on Escape as its close button does', async () => {
    const p = props();
    m = await renderInDocument(view(p));
    await act(async () => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', cancelable: true }));
    });
    expect(p.onClose).toHaveBeenCalledTimes(1);
  });
});
