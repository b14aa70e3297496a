import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import manifest from '../public/memory-packs-manifest.json';
import { fakeShell } from '../shell/testing/fakeShell';
import { buttonNamed, click, renderInDocument, type Mounted } from '../shell/testing/renderInDocument';
import { installFailureMessage, installOutcomeMessage, onboardingInstalledMessage } from './packMessages';

vi.mock('../shell/ipc', async () => {
  const { fakeShell: shell } = await import('../shell/testing/fakeShell');
  return { invoke: shell.invoke, listen: shell.listen };
});

// Whether the build can chat; the built-in packs' words and the kit's chat start follow it.
const build = { chat: true };
vi.mock('../shell/settings/buildSettings', async (original) => ({
  ...(await original<typeof import('../shell/settings/buildSettings')>()),
  chatInBuild: () => build.chat,
}));

const { MemoryPackLibraryDialog } = await import('./MemoryPackLibraryDialog');
const { MemoryPackOnboardingDialog } = await import('./MemoryPackOnboardingDialog');
const { MemoryPacksSettingsSection } = await import('./MemoryPacksSettingsSection');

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
  it.each([
    [
      'Download failed: The requested URL returned error: 404',
      'Marketing kit could not be downloaded (The requested URL returned error: 404). Check your internet connection and press Install again; if it still fails, the pack may be unavailable for now, so try again later.',
    ],
    ['Invalid zip: bad entry', 'Marketing kit could not be installed: Invalid zip: bad entry'],
  ])('a failed install of %j names the kit', (message, text) => expect(installFailureMessage('Marketing kit', message)).toBe(text));
  it.each([
    [0, 'Memory packs installed.'],
    [1, 'Memory packs installed (1 new file).'],
    [26, 'Memory packs installed (26 new files).'],
  ])('onboarding with %i files', (n, text) => expect(onboardingInstalledMessage(n)).toBe(text));
});

const KITS = ['brand-kit', 'marketing-kit', 'writing-kit', 'operations-kit', 'finance-kit', 'personal-kit', 'hr-kit', 'creative-kit'];
const ids = (c: ParentNode) => [...c.querySelectorAll('[data-pack-id]')].map((e) => e.getAttribute('data-pack-id'));
let mounted: Mounted | null = null;
const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));
const added = Array.from({ length: 15 }, (_, i) => `Quillstack-packs/brand-kit/n${i}.md`);
const card = (c: ParentNode, id: string) => c.querySelector(`[data-pack-id="${id}"]`)!;
const installCalls = () => fakeShell.calls.filter((x) => x.cmd === 'install_embedded_memory_pack').map((x) => [x.args.packId, x.args.forceReinstall]);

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

describe('MemoryPackLibraryDialog', () => {
  async function open(onToast = vi.fn(), onStart = vi.fn()) {
    mounted = await renderInDocument(<MemoryPackLibraryDialog open vaultRoot="/v" onClose={vi.fn()} onToast={onToast} onStartPackInChat={onStart} />);
    await settle();
    return mounted.container;
  }

  it('lists the eight kits, installed ones with Re-install and Start in chat', async () => {
    const c = await open();
    expect(ids(c)).toEqual(KITS);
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
    expect(confirm).toHaveBeenCalledWith('Re-install Brand kit? Every note in its pack folder is replaced, and notes you added there are deleted.');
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
    expect(c.querySelector('[role="alert"]')?.textContent).toBe("Human resources kit could not be installed: No embedded memory pack 'hr-kit'");
    expect(onToast).toHaveBeenCalledWith("Human resources kit could not be installed: No embedded memory pack 'hr-kit'", 'error');
  });
});

const alertText = (c: ParentNode) => c.querySelector('[role="alert"]')?.textContent ?? null;
const FILES_OF: Record<string, number> = { 'brand-kit': 15, 'writing-kit': 10, marketing: 3, 'hr-kit': 0 };

function installByPack(args: Record<string, unknown>) {
  const packId = String(args.packId);
  const filesAdded = Array.from({ length: FILES_OF[packId] ?? 1 }, (_, i) => `Quillstack-packs/${packId}/n${i}.md`);
  return { packId, filesAdded, filesSkipped: 0 };
}

function deferred() {
  let release!: () => void;
  const promise = new Promise<void>((r) => (release = r));
  return { promise, release };
}

describe('MemoryPackOnboardingDialog', () => {
  beforeEach(() => {
    fakeShell.answer('list_memory_pack_ids_on_disk', () => []);
    fakeShell.answer('install_embedded_memory_pack', installByPack);
  });

  /** The dialog open; with `fromNothing` the recommended kit it starts with is unticked first. */
  async function open({ fromNothing = true } = {}) {
    const handlers = { onClose: vi.fn(), onInstalled: vi.fn(), onStartPackInChat: vi.fn() };
    const node = (isOpen: boolean) => <MemoryPackOnboardingDialog open={isOpen} vaultRoot="/v" {...handlers} />;
    mounted = await renderInDocument(node(true));
    await settle();
    const c = mounted.container;
    const brand = c.querySelector<HTMLInputElement>('input[aria-label="Select Brand kit"]');
    if (fromNothing && brand?.checked) await click(brand);
    return {
      c,
      ...handlers,
      reopen: async () => {
        await mounted!.rerender(node(false));
        await mounted!.rerender(node(true));
        await settle();
      },
      tick: (label: string) => click(c.querySelector(`input[aria-label="Select ${label}"]`)!),
      checkbox: (label: string) => c.querySelector<HTMLInputElement>(`input[aria-label="Select ${label}"]`)!,
      download: () => [...c.querySelectorAll('button')].find((b) => /^(Download|Install)/.test(b.textContent!.trim()))!,
    };
  }

  it('lists every catalogue pack with a tick box and starts with the recommended Brand kit ticked', async () => {
    const d = await open({ fromNothing: false });
    expect(ids(d.c)).toEqual([...KITS, 'marketing', 'branding', 'personal']);
    expect(d.c.textContent).toContain('We recommend Brand kit to start. After install, Chat opens with a guided conversation—just press Send.');
    expect(d.checkbox('Brand kit').checked).toBe(true);
    expect(d.download().textContent).toBe('Install selected (1)');
    await d.tick('Brand kit');
    expect(d.download().textContent).toBe('Install selected');
    expect(d.download().disabled).toBe(true);
  });

  it('a vault that has Brand kit already starts with nothing ticked', async () => {
    fakeShell.answer('list_memory_pack_ids_on_disk', () => ['brand-kit']);
    const d = await open({ fromNothing: false });
    expect(d.checkbox('Brand kit').checked).toBe(false);
    expect(d.download().textContent).toBe('Install selected');
  });

  it.each([
    { name: 'its title', pick: (card: Element) => card.querySelector('strong')! },
    { name: 'its description', pick: (card: Element) => card.querySelector('p')! },
    { name: 'the card itself', pick: (card: Element) => card.querySelector('label')! },
  ])('a click on $name ticks the card', async ({ pick }) => {
    const d = await open();
    await click(pick(d.c.querySelector('[data-pack-id="writing-kit"]')!));
    expect(d.checkbox('Writing kit').checked).toBe(true);
  });

  it.each([
    ['Brand kit alone starts its chat', ['Brand kit'], [['brand-kit', false]], 'Memory packs installed (15 new files).', 'brand-kit'],
    [
      'two packs install in the order ticked, and no chat starts',
      ['Writing kit', 'Brand kit'],
      [
        ['writing-kit', false],
        ['brand-kit', false],
      ],
      'Memory packs installed (25 new files).',
      null,
    ],
    [
      'a pack ticked again goes to the end',
      ['Brand kit', 'Writing kit', 'Brand kit', 'Brand kit'],
      [
        ['writing-kit', false],
        ['brand-kit', false],
      ],
      'Memory packs installed (25 new files).',
      null,
    ],
    ['a sample pack alone has no chat to start', ['Marketing (legacy samples)'], [['marketing', false]], 'Memory packs installed (3 new files).', null],
    ['a kit that adds nothing still starts its chat', ['Human resources kit'], [['hr-kit', false]], 'Memory packs installed.', 'hr-kit'],
  ])('%s', async (_what, ticks, installs, message, started) => {
    const d = await open();
    for (const label of ticks) await d.tick(label);
    const count = new Set(installs.map((i) => i[0])).size;
    expect(d.download().textContent).toBe(`Install selected (${count})`);
    await click(d.download());
    await settle();
    expect(installCalls()).toEqual(installs);
    expect(d.onInstalled.mock.calls).toEqual([[message]]);
    expect(d.onClose).toHaveBeenCalledTimes(1);
    expect(d.onStartPackInChat.mock.calls).toEqual(started ? [[started]] : []);
  });

  it('a build without chat promises no guided chat and starts none', async () => {
    build.chat = false;
    try {
      const d = await open();
      expect(d.c.textContent).toContain('We recommend Brand kit to start. Its notes go into your vault folder, ready to browse and search.');
      expect(d.c.textContent).not.toContain('guided conversation');
      expect(d.c.textContent).toContain('Start with ready-made notes');
      expect(d.c.textContent).not.toContain('AI memory');
      await d.tick('Brand kit');
      await click(d.download());
      await settle();
      expect(installCalls()).toEqual([['brand-kit', false]]);
      expect(d.onStartPackInChat).not.toHaveBeenCalled();
    } finally {
      build.chat = true;
    }
  });

  it.each([
    ['OK re-installs it with force', true, [['brand-kit', true]]],
    ['Cancel passes it over', false, []],
  ])('a ticked pack that is already installed is asked for: %s', async (_what, answer, installs) => {
    fakeShell.answer('list_memory_pack_ids_on_disk', () => ['brand-kit']);
    const confirm = vi.fn(async () => answer);
    vi.stubGlobal('confirm', confirm);
    const d = await open();
    await d.tick('Brand kit');
    await click(d.download());
    await settle();
    expect(confirm).toHaveBeenCalledWith('Re-install Brand kit? Every note in its pack folder is replaced, and notes you added there are deleted.');
    expect(installCalls()).toEqual(installs);
  });

  it('stops at the first failure, keeps the dialog open and shows the message', async () => {
    fakeShell.answer('install_embedded_memory_pack', (args) => {
      if (args.packId === 'brand-kit') throw new Error('Could not write Quillstack-packs/brand-kit/start-here.md');
      return installByPack(args);
    });
    const d = await open();
    for (const label of ['Writing kit', 'Brand kit', 'Finance kit']) await d.tick(label);
    await click(d.download());
    await settle();
    expect(installCalls()).toEqual([
      ['writing-kit', false],
      ['brand-kit', false],
    ]);
    expect(alertText(d.c)).toBe('Could not write Quillstack-packs/brand-kit/start-here.md');
    expect(d.onInstalled).not.toHaveBeenCalled();
    expect(d.onClose).not.toHaveBeenCalled();
    expect(d.download().textContent).toBe('Install selected (3)');
    expect(d.download().disabled).toBe(false);
    expect(d.checkbox('Finance kit').disabled).toBe(false);
  });

  it('is disabled while downloading, and the backdrop still closes it', async () => {
    const hold = deferred();
    fakeShell.answer('install_embedded_memory_pack', async (args) => {
      await hold.promise;
      return installByPack(args);
    });
    const d = await open();
    await d.tick('Writing kit');
    await click(d.download());
    expect(d.download().textContent!.trim()).toBe('Installing…');
    expect(d.download().disabled).toBe(true);
    expect(buttonNamed(d.c, 'Skip for now').disabled).toBe(true);
    expect(d.checkbox('Brand kit').disabled).toBe(true);
    await click(buttonNamed(d.c, 'Close'));
    expect(d.onClose).toHaveBeenCalledTimes(1);
    await act(async () => hold.release());
    await settle();
  });

  it('starts afresh, the recommended kit ticked, each time it opens', async () => {
    const d = await open();
    await d.tick('Writing kit');
    await d.reopen();
    expect(d.checkbox('Writing kit').checked).toBe(false);
    expect(d.checkbox('Brand kit').checked).toBe(true);
    expect(d.download().textContent).toBe('Install selected (1)');
  });
});

describe('MemoryPacksSettingsSection', () => {
  beforeEach(() => {
    // What each vault's packs folder holds, as installs change it.
    const disk: Record<string, string[]> = { '/v': ['brand-kit'] };
    fakeShell.answer('list_memory_pack_ids_on_disk', (args) => disk[String(args.vaultRoot)] ?? []);
    fakeShell.answer('install_embedded_memory_pack', (args) => {
      const root = String(args.vaultRoot);
      disk[root] = [...new Set([...(disk[root] ?? []), String(args.packId)])];
      return installByPack(args);
    });
  });

  async function show(vaultRoot = '/v') {
    const handlers = { onToast: vi.fn(), onInstalled: vi.fn(), onStartPackInChat: vi.fn() };
    const node = (root: string) => <MemoryPacksSettingsSection vaultRoot={root} {...handlers} />;
    mounted = await renderInDocument(node(vaultRoot));
    await settle();
    return {
      c: mounted.container,
      ...handlers,
      setVault: async (root: string) => {
        await mounted!.rerender(node(root));
        await settle();
      },
    };
  }

  it('without a vault shows only the request for a library folder', async () => {
    const s = await show('  ');
    expect(s.c.textContent).toBe('Choose your library folder during setup first to install memory packs.');
    expect(fakeShell.commands()).not.toContain('list_memory_pack_ids_on_disk');
  });

  it('shows "Loading catalog…" until the catalogue arrives, then every pack', async () => {
    const hold = deferred();
    vi.stubGlobal('fetch', async () => {
      await hold.promise;
      return new Response(JSON.stringify(manifest));
    });
    const s = await show();
    expect(s.c.textContent).toContain('Loading catalog…');
    expect(ids(s.c)).toEqual([]);
    await act(async () => hold.release());
    await settle();
    expect(s.c.textContent).not.toContain('Loading catalog…');
    expect(ids(s.c)).toHaveLength(11);
    expect(s.c.textContent).toContain(
      'Install a pack to add its notes to your library. A pack with a guided chat also offers Start in chat — we open Chat with the guide attached and a ready-made first message. Press Send to begin. All packs are free.',
    );
  });

  it('installs one pack, toasts the outcome and tells the page; Start in chat hands over the id', async () => {
    const s = await show();
    await click(buttonNamed(card(s.c, 'writing-kit'), 'Install'));
    await settle();
    expect(installCalls()).toEqual([['writing-kit', false]]);
    expect(s.onToast.mock.calls).toEqual([['Writing kit: added 10 files.', 'success']]);
    expect(s.onInstalled).toHaveBeenCalledTimes(1);
    expect(JSON.parse(localStorage.getItem('quillstack.memoryPacksInstalled')!)).toEqual({
      byVault: { '/v': { 'brand-kit': '1.0.0', 'writing-kit': '1.0.0' } },
    });
    await click(buttonNamed(card(s.c, 'brand-kit'), 'Start in chat'));
    expect(s.onStartPackInChat.mock.calls).toEqual([['brand-kit']]);
  });

  it('a build without chat says what installing gives and offers no Start in chat', async () => {
    build.chat = false;
    try {
      const s = await show();
      expect(s.c.textContent).toContain('Install a pack to add its ready-made notes to your vault, ready to browse and search. All packs are free.');
      expect(s.c.textContent).not.toContain('Start in chat');
      expect(card(s.c, 'brand-kit').querySelectorAll('button')).toHaveLength(1);
    } finally {
      build.chat = true;
    }
  });

  it('shows a failed install in the alert line and as a toast, without telling the page', async () => {
    fakeShell.answer('install_embedded_memory_pack', () => {
      throw new Error("No embedded memory pack 'marketing'");
    });
    const s = await show();
    await click(buttonNamed(card(s.c, 'marketing'), 'Install'));
    await settle();
    expect(alertText(s.c)).toBe("Marketing (legacy samples) could not be installed: No embedded memory pack 'marketing'");
    expect(s.onToast.mock.calls).toEqual([["Marketing (legacy samples) could not be installed: No embedded memory pack 'marketing'", 'error']]);
    expect(s.onInstalled).not.toHaveBeenCalled();
    expect(buttonNamed(card(s.c, 'marketing'), 'Install').disabled).toBe(false);
  });

  it('reads the installed packs again when the vault changes', async () => {
    const s = await show();
    expect(card(s.c, 'brand-kit').textContent).toContain('Installed');
    await s.setVault('/w');
    expect(card(s.c, 'brand-kit').textContent).not.toContain('Installed');
    expect(buttonNamed(card(s.c, 'brand-kit'), 'Install')).toBeTruthy();
  });
});
