import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthContext } from '../../shell/auth/AuthContext';
import { authValue } from '../../shell/testing/authValue';
import { FakeShell } from '../../shell/testing/fakeShell';
import { buttonNamed, click, renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import { SettingsDialog, type SettingsDialogProps } from './SettingsDialog';
import { settingsDialogProps } from './settingsDialogProps';
import type { NoteEmbeddingOutcome } from '../../files/embeddings/embeddingClient';

const current = vi.hoisted(() => ({
  shell: null as unknown as FakeShell,
  outcomes: [] as NoteEmbeddingOutcome[],
  indexed: [] as string[][],
  hold: null as null | (() => Promise<void>),
  stored: new Set<string>(),
}));
vi.mock('../../shell/ipc', () => ({
  invoke: (cmd: string, args?: Record<string, unknown>) => current.shell.invoke(cmd, args),
  listen: (event: string, handler: never) => current.shell.listen(event, handler),
  hasShellBridge: () => true,
}));
vi.mock('../../shell/window/platform', () => ({ isDesktopShell: () => true }));
// The notes "Index missing" hands to the embedding client, batch by batch; a test may hold a batch.
vi.mock('../../files/embeddings/embeddingClient', () => ({
  indexNoteEmbeddingsTogether: async (_root: string, paths: string[]) => {
    current.indexed.push(paths);
    await current.hold?.();
    const outcomes = current.outcomes.filter((o) => paths.includes(o.path));
    for (const o of outcomes) if (o.outcome === 'stored') current.stored.add(o.path);
    return outcomes;
  },
  normalizeNotePath: (p: string) => p.trim(),
  getNoteEmbeddingState: () => null,
  getEmbeddingModelState: () => ({ phase: 'ready', progressPct: 100 }),
}));

const props = (patch: Partial<SettingsDialogProps> = {}) =>
  settingsDialogProps({
    libraryFolderPath: '/home/me/Vault',
    semanticThresholdBias: 0.03,
    semanticMaxExpansion: 12,
    showAdvancedSettings: true,
    onSettingsToast: vi.fn(),
    ...patch,
  });

const view = (p: SettingsDialogProps) => (
  <AuthContext.Provider value={authValue()}>
    <SettingsDialog {...p} />
  </AuthContext.Provider>
);
const count = (root: HTMLElement) => root.querySelector('[data-testid="missing-vectors"]')?.textContent;
const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));
// The queue behind "Index missing" gives the page a frame between its batches.
async function settleUntil(done: () => boolean) {
  // Waits up to 2 s: a loaded machine runs the queue's steps far apart.
  for (let i = 0; i < 400 && !done(); i++) await act(async () => new Promise((r) => setTimeout(r, 5)));
}

describe('FileSettingsSection', () => {
  let m: Mounted | undefined;
  let missing: string[];
  beforeEach(() => {
    current.shell = new FakeShell();
    current.outcomes = [];
    current.indexed = [];
    current.hold = null;
    current.stored = new Set();
    missing = [];
    current.shell.answer('list_vault_paths_missing_embeddings', () => missing.filter((p) => !current.stored.has(p)));
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  async function openFileSettings(p: SettingsDialogProps) {
    m = await renderInDocument(view(p));
    await click(buttonNamed(m.container, 'File SettingsLibrary · import · search'));
    return m.container;
  }

  it('loads the count on entry, trimmed and without repeats, and again on a new vault', async () => {
    let answer: (v: string[]) => void = () => {};
    current.shell.answer('list_vault_paths_missing_embeddings', () => new Promise((r) => (answer = r)));
    const p = props();
    const root = await openFileSettings(p);
    expect(count(root)).toBe('Checking…');
    await act(async () => answer([' a.md', 'a.md', '', 'b/c.md']));
    expect(count(root)).toBe('2');
    expect(current.shell.calls.at(-1)).toEqual({
      cmd: 'list_vault_paths_missing_embeddings',
      args: { vaultRoot: '/home/me/Vault', limit: 5000 },
    });
    current.shell.answer('list_vault_paths_missing_embeddings', () => ['x.md']);
    await m!.rerender(view({ ...p, libraryFolderPath: '/other' }));
    await settle();
    expect(count(root)).toBe('1');
    expect(current.shell.calls.at(-1)?.args.vaultRoot).toBe('/other');
  });

  it('counts again when the window comes back, for vectors another window dropped meanwhile', async () => {
    const root = await openFileSettings(props());
    await settle();
    expect(count(root)).toBe('0');
    const comebacks = [
      { what: 'the window focused', act: () => window.dispatchEvent(new Event('focus')), dropped: ['a.md', 'b.md'] },
      { what: 'the page shown again', act: () => document.dispatchEvent(new Event('visibilitychange')), dropped: ['a.md', 'b.md', 'c.md'] },
    ];
    for (const c of comebacks) {
      missing = c.dropped;
      await act(async () => c.act());
      await settle();
      expect(count(root), c.what).toBe(String(c.dropped.length));
    }
    // Closed, the dialog asks nothing.
    const asked = current.shell.calls.length;
    await m!.rerender(view(props({ open: false })));
    await act(async () => window.dispatchEvent(new Event('focus')));
    expect(current.shell.calls.length).toBe(asked);
  });

  it('without a vault the three buttons are off, the count is 0 and nothing is asked', async () => {
    const root = await openFileSettings(props({ libraryFolderPath: null }));
    await settle();
    for (const name of ['Recheck', 'Index missing', 'Refresh search text']) expect(buttonNamed(root, name).disabled).toBe(true);
    expect(count(root)).toBe('0');
    expect(current.shell.calls).toEqual([]);
    expect(root.textContent).toContain('Complete the welcome step to choose your library folder.');
  });

  it('index missing reports the stored notes and shows the first failure, then counts again', async () => {
    missing = ['a.md', 'b.md', 'c.md'];
    current.outcomes = [
      { path: 'a.md', outcome: 'stored' },
      { path: 'b.md', outcome: 'failed', error: 'Could not locate file' },
      { path: 'c.md', outcome: 'stored' },
    ];
    const p = props();
    const root = await openFileSettings(p);
    await settle();
    expect(count(root)).toBe('3');
    await click(buttonNamed(root, 'Index missing'));
    await settleUntil(() => count(root) === '1');
    expect(current.indexed).toEqual([['a.md', 'b.md', 'c.md']]);
    expect(p.onSettingsToast).toHaveBeenCalledWith('Indexed 2 file embeddings.', 'success');
    expect(count(root)).toBe('1');
    expect(root.querySelector('.file-settings-error')?.textContent).toBe('Could not locate file');
  });

  it('index missing counts down as it goes, with the progress line of the background queue', async () => {
    missing = ['a.md', 'b.md', 'c.md', 'd.md', 'e.md', 'f.md'];
    current.outcomes = missing.map((path) => ({ path, outcome: 'stored' as const }));
    const root = await openFileSettings(props());
    await settle();
    expect(count(root)).toBe('6');
    let release: () => void = () => {};
    current.hold = () => (current.indexed.length === 2 ? new Promise<void>((r) => (release = r)) : Promise.resolve());
    await click(buttonNamed(root, 'Index missing'));
    await settleUntil(() => current.indexed.length === 2);
    expect(current.indexed).toEqual([
      ['a.md', 'b.md', 'c.md', 'd.md'],
      ['e.md', 'f.md'],
    ]);
    expect(count(root)).toBe('2');
    expect(root.querySelector('[role="status"]')?.textContent).toBe('Indexing 4 of 6 notes for meaning search\u2026');
    await act(async () => release());
    // The count reaches 0 with the last note stored; the progress line goes when the queue says
    // it has finished, a moment later.
    await settleUntil(() => count(root) === '0' && root.querySelector('[role="status"]') === null);
    expect(count(root)).toBe('0');
    expect(root.querySelector('[role="status"]')).toBeNull();
  });

  it.each([
    [1, 'Refreshed search text for 1 note.'],
    [0, 'Refreshed search text for 0 notes.'],
    [7, 'Refreshed search text for 7 notes.'],
  ])('refresh search text answering %i says %j', async (n, text) => {
    current.shell.answer('backfill_vault_search_body_text', () => n);
    const p = props();
    const root = await openFileSettings(p);
    await click(buttonNamed(root, 'Refresh search text'));
    await settle();
    expect(p.onSettingsToast).toHaveBeenCalledWith(text, 'success');
  });

  it('a failed list load shows its text and empties the list', async () => {
    current.shell.answer('list_vault_paths_missing_embeddings', () => {
      throw 'Could not open the index.';
    });
    const root = await openFileSettings(props());
    await settle();
    expect(root.querySelector('.file-settings-error')?.textContent).toBe('Could not open the index.');
    expect(count(root)).toBe('0');
    expect(buttonNamed(root, 'Index missing').disabled).toBe(true);
  });

  it('the sliders keep their ranges and report numbers; strictness and switches call their setters', async () => {
    const p = props();
    const root = await openFileSettings(p);
    const [bias, expansion] = [...root.querySelectorAll<HTMLInputElement>('input[type="range"]')];
    expect([bias.min, bias.max, bias.step]).toEqual(['-0.15', '0.15', '0.01']);
    expect([expansion.min, expansion.max, expansion.step]).toEqual(['4', '30', '1']);
    expect(root.textContent).toContain('Threshold bias: 0.03');
    expect(root.textContent).toContain('Max semantic expansion: 12');
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    await act(async () => {
      setValue.call(bias, '-0.07');
      bias.dispatchEvent(new Event('input', { bubbles: true }));
      setValue.call(expansion, '25');
      expansion.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(p.onSetSemanticThresholdBias).toHaveBeenCalledWith(-0.07);
    expect(p.onSetSemanticMaxExpansion).toHaveBeenCalledWith(25);
    expect(buttonNamed(root, 'Balanced').className).toContain('qv-button-primary');
    await click(buttonNamed(root, 'Broad'));
    expect(p.onSetSemanticStrictness).toHaveBeenCalledWith('broad');
    await click(buttonNamed(root, 'Import Markdown from folder…'));
    expect(p.onBulkImportMarkdownFromFolder).toHaveBeenCalled();
  });
});
