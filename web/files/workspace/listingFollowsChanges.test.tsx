// The Files workspace on the real vault state: what a save, another program's changes and the
// return of the focus cost in listing calls, and what the tree shows meanwhile.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../../shell/testing/fakeShell';
import { buttonNamed, click, renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import type { VaultEntry } from '../vault/vaultTypes';
import { deferred } from '../testing/deferred';
import { noteEditorIn, typeOver } from '../testing/noteEditorView';

vi.mock('../../shell/ipc', async () => {
  const { fakeShell } = await import('../../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});
vi.mock('../embeddings/embeddingClient', () => import('../testing/embeddingClientStub'));

const { FilesWorkspace } = await import('./FilesWorkspace');
const { useVaultState } = await import('../vault/useVaultState');
const { PARTIAL_WATCH_NOTICE, noWatchNotice } = await import('../vault/useVaultListing');
const { VaultIntakeDialogProvider } = await import('../intake/VaultIntakeDialogProvider');
await (await import('../editor/LazyNoteSourceEditor')).loadNoteSourceEditor();

const note = (relativePath: string, extra: Partial<VaultEntry> = {}): VaultEntry => ({
  entryType: 'markdown',
  relativePath,
  name: relativePath.split('/').pop()!,
  ...extra,
});

function Workspace() {
  const vault = useVaultState(fakeShell.invoke, fakeShell.listen);
  return (
    <VaultIntakeDialogProvider>
      <FilesWorkspace
        vault={vault}
        showFileDiagnostics={false}
        onRankedSelectionChange={() => undefined}
        onAddCompiledPromptToChat={() => undefined}
        rankedChatResetNonce={0}
      />
    </VaultIntakeDialogProvider>
  );
}

describe('the listing after the first', () => {
  let m: Mounted | undefined;
  // What a listing finds on disk, as the back end would answer.
  let disk: VaultEntry[];
  const files = new Map<string, string>();

  beforeEach(() => {
    localStorage.clear();
    localStorage.setItem('quillstack.saveFolderRoot', '/v');
    fakeShell.reset();
    disk = [note('a.md'), note('b.md')];
    files.clear();
    files.set('a.md', 'Body a');
    for (const [cmd, answer] of [
      ['get_default_vault_path', () => '/home/me/Documents/QuillstackVault'],
      ['vault_root_is_accessible', () => true],
      ['list_vault_taxonomy', () => []],
      ['list_vault_prompt_output_presets', () => []],
      ['list_vault_prompt_templates', () => []],
      ['watch_vault_folder', () => ({ complete: true })],
      ['list_vault_entries', () => disk],
      [
        'list_vault_entries_for_paths',
        ({ relativePaths }: Record<string, unknown>) =>
          disk.filter((e) => (relativePaths as string[]).some((p) => e.relativePath === p || e.relativePath.startsWith(`${p}/`))),
      ],
      [
        'read_vault_markdown_note',
        ({ relativePath }: Record<string, unknown>) => ({ content: files.get(String(relativePath)), stamp: `stamp:${files.get(String(relativePath))}` }),
      ],
      [
        'write_vault_markdown_file',
        ({ relativePath, content }: Record<string, unknown>) => {
          files.set(String(relativePath), String(content));
          return `stamp:${String(content)}`;
        },
      ],
    ] as const)
      fakeShell.answer(cmd, answer);
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  const mount = async () => {
    m = await renderInDocument(<Workspace />);
    await act(async () => undefined);
  };
  const calls = (cmd: string) => fakeShell.calls.filter((c) => c.cmd === cmd);
  const rows = () => [...m!.container.querySelectorAll('.qv-tree-row')].map((r) => r.textContent);
  const treeText = () => m!.container.querySelector('.qv-files-sidebar')?.textContent ?? m!.container.textContent;

  it('a save lists the saved note alone, and the whole vault not at all', async () => {
    await mount();
    expect(calls('list_vault_entries')).toHaveLength(1);
    await click([...m!.container.querySelectorAll<HTMLButtonElement>('.qv-tree-row')].find((b) => b.textContent === 'a.md')!);
    await (noteEditorIn(m!.container) ? Promise.resolve() : click(buttonNamed(m!.container, 'Source')));
    await act(async () => typeOver(noteEditorIn(m!.container)!, 'Body a, edited'));
    disk = [note('a.md', { markdownStatus: 'draft' }), note('b.md')];
    const before = fakeShell.calls.length;
    await click(buttonNamed(m!.container, 'Save'));
    const after = fakeShell.calls.slice(before);
    expect(after.filter((c) => c.cmd === 'list_vault_entries')).toHaveLength(0);
    expect(after.filter((c) => c.cmd === 'list_vault_entries_for_paths').map((c) => c.args.relativePaths)).toEqual([['a.md']]);
    expect(files.get('a.md')).toBe('Body a, edited');
  });

  it("another program's changes are applied at their paths, a burst during a call costing one call more", async () => {
    await mount();
    const replies: ReturnType<typeof deferred<unknown>>[] = [];
    fakeShell.answer('list_vault_entries_for_paths', () => {
      const d = deferred<unknown>();
      replies.push(d);
      return d.promise;
    });
    disk = [note('a.md'), note('c.md'), note('d.md'), note('e.md')];
    await act(async () => fakeShell.emit('vault://changed', { vaultRoot: '/v', paths: ['c.md'] }));
    await act(async () => fakeShell.emit('vault://changed', { vaultRoot: '/v', paths: ['d.md'] }));
    await act(async () => fakeShell.emit('vault://changed', { vaultRoot: '/v', paths: ['e.md', 'b.md'] }));
    expect(calls('list_vault_entries_for_paths').map((c) => c.args.relativePaths)).toEqual([['c.md']]);
    await act(async () => replies[0].resolve([note('c.md')]));
    expect(calls('list_vault_entries_for_paths').map((c) => c.args.relativePaths)).toEqual([['c.md'], ['d.md', 'e.md', 'b.md']]);
    await act(async () => replies[1].resolve([note('d.md'), note('e.md')]));
    expect(calls('list_vault_entries')).toHaveLength(1);
    expect(rows()).toEqual(['a.md', 'c.md', 'd.md', 'e.md']);
  });

  it('a change the watch cannot name lists the whole vault once', async () => {
    await mount();
    disk = [note('a.md'), note('z.md')];
    await act(async () => fakeShell.emit('vault://changed', { vaultRoot: '/v' }));
    expect(calls('list_vault_entries')).toHaveLength(2);
    expect(calls('list_vault_entries_for_paths')).toHaveLength(0);
    expect(rows()).toEqual(['a.md', 'z.md']);
  });

  it('while a later listing is under way the tree stays as it was, without "Loading…"', async () => {
    await mount();
    const listing = deferred<unknown>();
    fakeShell.answer('list_vault_entries', () => listing.promise);
    await act(async () => void window.dispatchEvent(new Event('focus')));
    expect(calls('list_vault_entries')).toHaveLength(2);
    expect(treeText()).not.toContain('Loading…');
    expect(rows()).toEqual(['a.md', 'b.md']);
    await act(async () => listing.resolve([note('a.md'), note('b.md'), note('new.md')]));
    expect(rows()).toEqual(['a.md', 'b.md', 'new.md']);
  });

  it.each([
    { what: 'watched in part', answer: () => ({ complete: false }), notice: PARTIAL_WATCH_NOTICE, retried: false },
    {
      what: 'not watched at all',
      answer: () => {
        throw 'Could not watch the folder for changes.';
      },
      notice: noWatchNotice('Could not watch the folder for changes.'),
      retried: true,
    },
  ])('a vault $what is said once, and the focus lists what the watch misses', async ({ answer, notice, retried }) => {
    fakeShell.answer('watch_vault_folder', answer);
    await mount();
    const error = () => m!.container.querySelector('.qv-message-error')?.textContent ?? '';
    expect(error()).toContain(notice);
    await click(buttonNamed(m!.container, 'Dismiss'));
    await act(async () => fakeShell.emit('vault://changed', { vaultRoot: '/v', paths: [], partial: true }));
    disk = [note('a.md'), note('b.md'), note('missed.md')];
    await act(async () => void window.dispatchEvent(new Event('focus')));
    expect(error()).toBe('');
    expect(rows()).toContain('missed.md');
    expect(calls('watch_vault_folder').filter((c) => c.args.vaultRoot === '/v')).toHaveLength(retried ? 2 : 1);
  });
});
