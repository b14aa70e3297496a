import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { buttonNamed, click, renderInDocument } from '../../shell/testing/renderInDocument';
import { VaultExportJobBanner } from './VaultExportJobBanner';
import { VaultExportJobProvider, useVaultExportJob } from './VaultExportJobProvider';
import { VaultExportJobStore } from './vaultExportJob';

async function mount(store: VaultExportJobStore) {
  const onReviewAndSave = vi.fn();
  const onToast = vi.fn();
  const m = await renderInDocument(
    <VaultExportJobProvider store={store}>
      <VaultExportJobBanner onReviewAndSave={onReviewAndSave} onToast={onToast} />
    </VaultExportJobProvider>,
  );
  return { m, onReviewAndSave, onToast, banner: () => m.container.firstElementChild as HTMLElement | null };
}

const never = () => new Promise<void>(() => undefined);

describe('the save-to-vault banner', () => {
  it('shows the running job with its phase and label, and Cancel ends it with the toast', async () => {
    const store = new VaultExportJobStore();
    const t = await mount(store);
    expect(t.banner()).toBeNull();
    await act(async () => void store.startExport({ sessionId: 's1', sessionLabel: 'Launch plan', run: never }));
    await act(async () => store.setPhase('classifying'));
    expect(t.banner()!.getAttribute('role')).toBe('status');
    expect(t.banner()!.getAttribute('aria-live')).toBe('polite');
    expect(t.banner()!.textContent).toContain('Saving chat to vault — Classifying note…');
    expect(t.banner()!.textContent).toContain('Launch plan');
    await click(buttonNamed(t.m.container, 'Cancel'));
    expect(t.onToast).toHaveBeenCalledWith('Vault save cancelled.');
    expect(store.getState()).toEqual({ status: 'idle' });
    expect(t.banner()).toBeNull();
    await t.m.unmount();
  });

  it('offers a ready review and its dismissal', async () => {
    const store = new VaultExportJobStore();
    const t = await mount(store);
    await act(async () => store.markReady('s1', 'Launch plan', { body: '# A\n', yamlCategory: '', tagsComma: '', prefillNotice: '' }));
    expect(t.banner()!.textContent).toContain('Chat summary readyLaunch plan — review category, tags, and note text before saving.');
    await click(buttonNamed(t.m.container, 'Review & save'));
    expect(t.onReviewAndSave).toHaveBeenCalledTimes(1);
    const dismiss = buttonNamed(t.m.container, 'Dismiss');
    expect(dismiss.title).toBe('Dismiss (you can still open Save to vault from the chat)');
    await click(dismiss);
    expect(t.banner()).toBeNull();
    await t.m.unmount();
  });

  it('offers the draft made for a failed summary in the failure look, never as a summary ready', async () => {
    const store = new VaultExportJobStore();
    const t = await mount(store);
    const review = {
      body: '# Notes from chat\n',
      yamlCategory: '',
      tagsComma: '',
      prefillNotice: '',
      summaryFailure: 'The AI service sent a summary this app cannot read.',
    };
    await act(async () => store.markReady('s1', 'Launch plan', review));
    const banner = t.banner()!;
    expect(banner.getAttribute('role')).toBe('alert');
    expect(banner.classList.contains('qv-status-banner-danger')).toBe(true);
    expect(banner.classList.contains('qv-export-banner-ready')).toBe(false);
    expect(banner.textContent).not.toContain('Chat summary ready');
    expect(banner.textContent).toContain(
      'The summary failed; a short draft was prepared — review it before saving.Launch plan — The AI service sent a summary this app cannot read.',
    );
    await click(buttonNamed(t.m.container, 'Review & save'));
    expect(t.onReviewAndSave).toHaveBeenCalledTimes(1);
    await t.m.unmount();
  });

  it.each([
    ['Chat database is busy', 'Vault save failed: Chat database is busy'],
    ['', 'Vault save failed.'],
  ])('shows a failure %j as an alert until dismissed', async (message, text) => {
    const store = new VaultExportJobStore();
    const t = await mount(store);
    await act(async () => {
      store.startExport({ sessionId: 's1', sessionLabel: 'L', run: () => Promise.reject(new Error(message)) });
      await Promise.resolve();
    });
    expect(t.banner()!.getAttribute('role')).toBe('alert');
    expect(t.banner()!.textContent).toBe(`${text}Dismiss`);
    await click(buttonNamed(t.m.container, 'Dismiss'));
    expect(t.banner()).toBeNull();
    await t.m.unmount();
  });

  it('useVaultExportJob outside its provider names the provider', () => {
    function Reader() {
      useVaultExportJob();
      return null;
    }
    const spy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    return renderInDocument(<Reader />)
      .then(() => expect.unreachable())
      .catch((e: Error) => expect(e.message).toBe('useVaultExportJob must be used within VaultExportJobProvider'))
      .finally(() => spy.mockRestore());
  });
});
