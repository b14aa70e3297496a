import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import manifest from '../public/memory-packs-manifest.json';
import { fakeShell } from '../shell/testing/fakeShell';
import { buttonNamed, click, renderInDocument, type Mounted } from '../shell/testing/renderInDocument';
import { installOutcomeMessage, onboardingInstalledMessage } from './packMessages';

vi.mock('../shell/ipc', async () => {
  const { fakeShell: shell } = await import('../shell/testing/fakeShell');
  return { invoke: shell.invoke, listen: shell.listen };
});

const { MemoryPackLibraryDialog } = await import('./MemoryPackLibraryDialog');

describe('outcome messages', () => {
  it.each([
    ['Brand kit', 15, true, 'Brand kit: re-installed (15 files).'],
    ['Brand kit', 1, true, 'Brand kit: re-installed (1 file).'],
    ['Brand kit', 0, true, 'Brand kit: re-installed.'],
    ['Writing kit', 10, false, 'Writing kit: added 10 files.'],
    ['Writing kit', 1, false, 'Writing kit: added 1 file.'],
    ['Writing kit', 0, false, 'Writing kit: already up to date.'],
  ])('%s, %i files, installed before: %s', (label, n, was, text) => {
    expect(installOutcomeMessage(label, n, was)).toBe(text);
  });
  it.each([[0, 'Memory packs installed.'], [1, 'Memory packs installed (1 new file).'], [26, 'Memory packs installed (26 new files).']])(
    'onboarding with %i files',
    (n, text) => expect(onboardingInstalledMessage(n)).toBe(text),
  );
});

describe('MemoryPackLibraryDialog', () => {
  let mounted: Mounted | null = null;
  const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));
  const added = Array.from({ length: 15 }, (_, i) => `Quillstack-packs/brand-kit/n${i}.md`);

  beforeEach(() => {
    fakeShell.reset();
    localStorage.clear();
    vi.stubGlobal('fetch', async (url: string) =>
      url === '/memory-packs-manifest.json' ? new Response(JSON.stringify(manifest)) : Promise.reject(new TypeError('offline')),
    );
    fakeShell.answer('list_memory_pack_ids_on_disk', () => ['brand-kit']);
    fakeShell.answer('install_embedded_memory_pack', () => ({ packId: 'brand-kit', filesAdded: added, filesSkipped: 0 }));
  });
  afterEach(async () => {
    await mounted?.unmount();
    mounted = null;
    vi.unstubAllGlobals();
  });

  async function open(onToast = vi.fn(), onStart = vi.fn()) {
    mounted = await renderInDocument(
      <MemoryPackLibraryDialog open vaultRoot="/v" onClose={vi.fn()} onToast={onToast} onStartPackInChat={onStart} />,
    );
    await settle();
    return mounted.container;
  }

  it('lists the eight kits, installed ones with Re-install and Start in chat', async () => {
    const c = await open();
    const cards = [...c.querySelectorAll('[data-pack-id]')].map((e) => e.getAttribute('data-pack-id'));
    expect(cards).toEqual(['brand-kit', 'marketing-kit', 'writing-kit', 'operations-kit', 'finance-kit', 'personal-kit', 'hr-kit', 'creative-kit']);
    const brand = c.querySelector('[data-pack-id="brand-kit"]')!;
    expect(brand.textContent).toContain('Installed · v1.0.0');
    expect(buttonNamed(brand, 'Re-install')).toBeTruthy();
    expect(buttonNamed(brand, 'Start in chat')).toBeTruthy();
    expect(() => buttonNamed(c.querySelector('[data-pack-id="hr-kit"]')!, 'Start in chat')).toThrow();
  });

  it.each([
    ['Cancel changes nothing', false, [], []],
    ['OK re-installs with force and toasts', true, [{ vaultRoot: '/v', packId: 'brand-kit', forceReinstall: true }], ['Brand kit: re-installed (15 files).']],
  ])('%s', async (_what, answer, installs, toasts) => {
    const confirm = vi.fn(async () => answer);
    vi.stubGlobal('confirm', confirm);
    const onToast = vi.fn();
    const c = await open(onToast);
    await click(buttonNamed(c.querySelector('[data-pack-id="brand-kit"]')!, 'Re-install'));
    await settle();
    expect(confirm).toHaveBeenCalledWith(
      'Re-install Brand kit? Every note in its pack folder is replaced, and notes you added there are deleted.',
    );
    expect(fakeShell.calls.filter((x) => x.cmd === 'install_embedded_memory_pack').map((x) => x.args)).toEqual(installs);
    expect(onToast.mock.calls.map((x) => x[0])).toEqual(toasts);
  });

  it('shows the install failure in the alert line and as a toast', async () => {
    fakeShell.answer('list_memory_pack_ids_on_disk', () => []);
    fakeShell.answer('install_embedded_memory_pack', () => {
      throw new Error("No embedded memory pack 'hr-kit'");
    });
    const onToast = vi.fn();
    const c = await open(onToast);
    await click(buttonNamed(c.querySelector('[data-pack-id="hr-kit"]')!, 'Install'));
    await settle();
    expect(c.querySelector('[role="alert"]')?.textContent).toBe("No embedded memory pack 'hr-kit'");
    expect(onToast).toHaveBeenCalledWith("No embedded memory pack 'hr-kit'");
  });
});
