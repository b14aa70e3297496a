import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../../shell/testing/fakeShell';
import { buttonNamed, click, renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import type { FilesVault, FilesWorkspaceProps } from './FilesWorkspace';
import type { VaultEntry } from '../vault/vaultTypes';
import { deferred } from '../testing/deferred';
import { noteEditorIn, textOf, typeOver } from '../testing/noteEditorView';

vi.mock('../../shell/ipc', async () => {
  const { fakeShell } = await import('../../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});
vi.mock('../embeddings/embeddingClient', () => import('../testing/embeddingClientStub'));

// Whether the build can chat; the first-run screen's words follow it.
const build = { chat: false };
vi.mock('../../shell/settings/buildSettings', async (original) => ({
  ...(await original<typeof import('../../shell/settings/buildSettings')>()),
  chatInBuild: () => build.chat,
}));

const { FilesWorkspace } = await import('./FilesWorkspace');
const { editorBodyOf } = await import('./useOpenNote');
const { VaultIntakeDialogProvider } = await import('../intake/VaultIntakeDialogProvider');
// The source view's own script file, in before the first render so the view shows at once.
await (await import('../editor/LazyNoteSourceEditor')).loadNoteSourceEditor();

const note = (relativePath: string): VaultEntry => ({ entryType: 'markdown', relativePath, name: relativePath.split('/').pop()! });
const entries = [note('a.md'), note('b.md')];

function props(over: Partial<FilesVault> = {}): FilesWorkspaceProps {
  const nothing = async () => undefined;
  return {
    vault: {
      saveFolderRoot: '/v',
      bootstrapDone: true,
      suggestedDefaultPath: null,
      entries,
      loading: false,
      error: null,
      lostVaultRoot: null,
      closeLostVault: nothing,
      vaultPickError: null,
      pendingWelcomeRelativePath: null,
      clearPendingWelcomeOpen: () => undefined,
      refreshFiles: nothing,
      refreshPaths: nothing,
      watchNotice: null,
      createRecommendedFolder: nothing,
      chooseEmptyLibraryFolder: nothing,
      chooseExistingLibraryFolder: nothing,
      retrySuggestDefaultVault: nothing,
      semanticStrictness: 'balanced',
      setSemanticStrictness: () => undefined,
      showSemanticDebugScores: false,
      showSearchMatchBadges: false,
      semanticThresholdBias: 0,
      semanticMaxExpansion: 10,
      vaultTaxonomy: [],
      vaultPromptOutputPresets: [],
      vaultPromptTemplates: [],
      refreshVaultPromptTemplates: nothing,
      ...over,
    },
    showFileDiagnostics: false,
    onRankedSelectionChange: () => undefined,
    onAddCompiledPromptToChat: () => undefined,
    rankedChatResetNonce: 0,
  };
}

const view = (p: FilesWorkspaceProps) => (
  <VaultIntakeDialogProvider>
    <FilesWorkspace {...p} />
  </VaultIntakeDialogProvider>
);

// The back end's stamped reads and checked writes over a map of files; a stamp is the text itself.
const stampOf = (text: string) => `stamp:${text}`;
function answerNotesFrom(files: Map<string, string>) {
  fakeShell.answer('read_vault_markdown_note', ({ relativePath }) => {
    const content = files.get(String(relativePath));
    if (content === undefined) throw new Error('No such file or directory (os error 2)');
    return { content, stamp: stampOf(content) };
  });
  fakeShell.answer('write_vault_markdown_file', ({ relativePath, content, expectedStamp }) => {
    const now = files.get(String(relativePath));
    if (expectedStamp !== undefined && (now === undefined || stampOf(now) !== expectedStamp))
      throw new Error('This note was changed on disk after it was opened, so it was not saved.');
    files.set(String(relativePath), String(content));
    return stampOf(String(content));
  });
}

describe('FilesWorkspace', () => {
  let m: Mounted | undefined;
  const files = new Map<string, string>();
  const originalConfirm = window.confirm;

  beforeEach(() => {
    localStorage.clear();
    fakeShell.reset();
    files.clear();
    files.set('a.md', '---\ntitle: A\n---\n\nBody');
    files.set('b.md', 'Plain b');
    fakeShell.answer('read_vault_markdown_file', ({ relativePath }) => files.get(String(relativePath)));
    answerNotesFrom(files);
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
    window.confirm = originalConfirm;
  });

  const row = (name: string) => [...m!.container.querySelectorAll<HTMLButtonElement>('.qv-tree-row')].find((b) => b.textContent === name)!;
  const sourceView = () => noteEditorIn(m!.container)!;
  // Notes open in the preview; editing happens in the source view.
  const source = () => noteEditorIn(m!.container) ?? click(buttonNamed(m!.container, 'Source'));

  it('keeps the search typed while the workspace draws again, and starts it afresh for another vault', async () => {
    const box = () => m!.container.querySelector<HTMLInputElement>('.qv-sidebar input[type="search"]')!;
    const rowNames = () => [...m!.container.querySelectorAll('.qv-tree-row .qv-tree-name')].map((r) => r.textContent);
    m = await renderInDocument(view(props()));
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(box(), 'b');
      box().dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(rowNames()).toEqual(['b.md']);
    await m.rerender(view(props()));
    expect(box().value).toBe('b');
    expect(rowNames()).toEqual(['b.md']);
    await m.rerender(view(props({ saveFolderRoot: '/w' })));
    expect(box().value).toBe('');
    expect(rowNames()).toEqual(['a.md', 'b.md']);
  });

  it('keeps one blank line after the front matter through two saves', async () => {
    m = await renderInDocument(view(props()));
    await click(row('a.md'));
    await source();
    expect(textOf(sourceView())).toBe('Body');
    await act(async () => typeOver(sourceView(), 'Body\nmore'));
    await click(buttonNamed(m.container, 'Save'));
    await act(async () => typeOver(sourceView(), 'Body\nmore\nagain'));
    await click(buttonNamed(m.container, 'Save'));
    expect(files.get('a.md')).toBe('---\ntitle: A\n---\n\nBody\nmore\nagain');
    expect(m.container.textContent).toContain('Saved.');
    expect(JSON.parse(localStorage.getItem('quillstack.vaultRecents')!)['/v'][0].relativePath).toBe('a.md');
  });

  it.each([
    'The note was saved, but its search entry is not updated yet: the vault index is busy in another window or program. It will catch up the next time the vault is listed.',
    'The note was saved, but its search entry is not updated yet: the disk that holds the vault is full. Free some space; the entry will catch up the next time the vault is listed.',
  ])('takes a save whose search entry could not be updated as saved, and says so: %s', async (busy) => {
    fakeShell.answer('write_vault_markdown_file', ({ relativePath, content }) => {
      files.set(String(relativePath), String(content));
      throw busy;
    });
    const asked: string[] = [];
    window.confirm = ((q: string) => {
      asked.push(q);
      return Promise.resolve(false);
    }) as unknown as typeof window.confirm;
    m = await renderInDocument(view(props()));
    await click(row('a.md'));
    await source();
    await act(async () => typeOver(sourceView(), 'Body saved'));
    await click(buttonNamed(m.container, 'Save'));
    expect(files.get('a.md')).toBe('---\ntitle: A\n---\n\nBody saved');
    expect(m.container.querySelector('.qv-message-status')?.textContent).toBe(busy);
    expect(m.container.querySelector('.qv-message-error')).toBeNull();
    // Nothing is left unsaved: another note opens without the discard question.
    await click(row('b.md'));
    expect(asked).toEqual([]);
    expect(m.container.querySelector('.qv-viewer-title')?.textContent).toBe('b.md');
  });

  it.each([
    { name: 'the note last opened in the vault opens again at start', last: 'b.md', shown: 'b.md' },
    { name: 'a last note no longer listed opens nothing', last: 'gone.md', shown: 'Select a file or folder' },
  ])('$name', async ({ last, shown }) => {
    localStorage.setItem('quillstack.vaultRecents', JSON.stringify({ '/v': [{ relativePath: last, at: 1 }], '/other': [{ relativePath: 'a.md', at: 2 }] }));
    m = await renderInDocument(view(props()));
    await act(async () => new Promise((r) => setTimeout(r, 0)));
    expect(m.container.querySelector('.qv-viewer-title')?.textContent).toBe(shown);
  });

  it('a save the read-only drive refuses names the note and the drive in a sentence', async () => {
    fakeShell.answer('write_vault_markdown_file', () => Promise.reject('Read-only file system (os error 30)'));
    m = await renderInDocument(view(props()));
    await click(row('a.md'));
    await source();
    await act(async () => typeOver(sourceView(), 'Body edited'));
    await click(buttonNamed(m.container, 'Save'));
    expect(m.container.querySelector('.qv-message-error > span')?.textContent).toBe(
      'Could not save "a.md". The drive that holds the folder /v is read-only, so nothing can be written there. Make it writable, or keep your notes on another drive. (System message: Read-only file system, os error 30.)',
    );
  });

  it.each([
    { answer: false, open: 'a.md', text: 'Body edited' },
    { answer: true, open: 'b.md', text: 'Plain b' },
  ])('asks before leaving unsaved edits; answered $answer', async ({ answer, open, text }) => {
    const asked: string[] = [];
    window.confirm = ((q: string) => {
      asked.push(q);
      return Promise.resolve(answer);
    }) as unknown as typeof window.confirm;
    m = await renderInDocument(view(props()));
    await click(row('a.md'));
    await source();
    await act(async () => typeOver(sourceView(), 'Body edited'));
    await click(row('b.md'));
    expect(asked).toEqual(['Discard unsaved changes to this file?']);
    expect(m.container.querySelector('.qv-viewer-title')?.textContent).toBe(open);
    await source();
    expect(textOf(sourceView())).toBe(text);
  });

  it.each([
    { length: 50_000, mode: 'preview' },
    { length: 50_001, mode: 'source' },
  ])('a body of $length characters opens in $mode', async ({ length, mode }) => {
    files.set('a.md', `---\ntitle: A\n---\n\n${'x'.repeat(length)}`);
    m = await renderInDocument(view(props()));
    await click(row('a.md'));
    expect(m.container.querySelector('[data-viewer-mode]')?.getAttribute('data-viewer-mode')).toBe(mode);
  });

  it('keeps the view picked while a note loads, and shows only the newest note asked for', async () => {
    const reads = new Map<string, ReturnType<typeof deferred<string>>>();
    fakeShell.answer('read_vault_markdown_note', ({ relativePath }) => {
      const read = deferred<string>();
      reads.set(String(relativePath), read);
      return read.promise.then((content) => ({ content, stamp: stampOf(content) }));
    });
    const mode = () => m!.container.querySelector('[data-viewer-mode]')?.getAttribute('data-viewer-mode');
    m = await renderInDocument(view(props()));

    await click(row('b.md'));
    await click(buttonNamed(m.container, 'Source'));
    await act(async () => reads.get('b.md')!.resolve('Plain b'));
    expect({ mode: mode(), text: textOf(sourceView()) }).toEqual({ mode: 'source', text: 'Plain b' });

    await click(row('a.md'));
    const slowA = reads.get('a.md')!;
    await click(row('b.md'));
    await act(async () => reads.get('b.md')!.resolve('Plain b, read again'));
    await act(async () => slowA.resolve(files.get('a.md')!));
    expect(m.container.querySelector('.qv-viewer-title')?.textContent).toBe('b.md');
    expect(mode()).toBe('preview');
    await click(buttonNamed(m.container, 'Source'));
    expect(textOf(sourceView())).toBe('Plain b, read again');
  });

  it.each([
    { answer: false, closed: false },
    { answer: true, closed: true },
  ])('a vault folder gone keeps the edit, saves a copy where the user picks, and closes only when told ($answer)', async ({ answer, closed }) => {
    const asked: string[] = [];
    window.confirm = ((q: string) => {
      asked.push(q);
      return Promise.resolve(answer);
    }) as unknown as typeof window.confirm;
    let closeCalls = 0;
    const closeLostVault = async () => void closeCalls++;
    const written: { path: unknown; data: unknown }[] = [];
    fakeShell.answer('plugin:dialog|save', () => '/home/me/rescued.md');
    fakeShell.answer('plugin:fs|write_file', ({ path, data }) => void written.push({ path, data }));
    m = await renderInDocument(view(props({ closeLostVault })));
    await click(row('a.md'));
    await source();
    await act(async () => typeOver(sourceView(), 'Body — не сохранено'));
    await m.rerender(view(props({ closeLostVault, lostVaultRoot: '/v' })));
    const notice = m.container.querySelector('.qv-workspace-notice')!;
    expect(notice.textContent).toContain(
      'The library folder /v is no longer there. Your unsaved text is kept here: save it somewhere else, or put the folder back and press Refresh.',
    );
    expect(textOf(sourceView())).toBe('Body — не сохранено');

    await click(buttonNamed(m.container, 'Close library'));
    expect([asked, closeCalls]).toEqual([['Discard unsaved changes to this file?'], closed ? 1 : 0]);
    if (closed) return;
    await click(buttonNamed(m.container, 'Save as…'));
    const bytes = Uint8Array.from(atob(String(written[0].data)), (c) => c.charCodeAt(0));
    expect([written[0].path, new TextDecoder().decode(bytes)]).toEqual(['/home/me/rescued.md', '---\ntitle: A\n---\n\nBody — не сохранено']);
    expect(m.container.textContent).toContain('Saved a copy as /home/me/rescued.md.');
    // Once the text is safe elsewhere, closing asks nothing more.
    await click(buttonNamed(m.container, 'Close library'));
    expect([asked.length, closeCalls]).toEqual([1, 1]);
  });

  it.each([
    { length: 500_000, readOnly: false },
    { length: 500_001, readOnly: true },
  ])('a body of $length characters opens read-only: $readOnly', async ({ length, readOnly }) => {
    const body = `${'x'.repeat(length - 10)}\n\n${'y'.repeat(8)}`;
    files.set('Huge.md', `---\ntitle: Huge\n---\n\n${body}`);
    let pasted: { dest: unknown; files: { fileName: string; content: string }[] } | null = null;
    fakeShell.answer('import_pasted_markdown_files', ({ destParentRelative, files: parts }) => {
      pasted = { dest: destParentRelative, files: parts as { fileName: string; content: string }[] };
      return pasted.files.map((f) => f.fileName);
    });
    for (const [i, part] of [`${'x'.repeat(length - 10)}\n\n`, 'y'.repeat(8)].entries())
      files.set(`Huge (part ${i + 1}).md`, `---\ntitle: Huge\n---\n\n${part}`);
    m = await renderInDocument(view(props({ entries: [note('Huge.md')] })));
    await click(row('Huge.md'));
    await source();
    expect(sourceView().state.readOnly).toBe(readOnly);
    const notice = m.container.querySelector('.qv-workspace-notice');
    expect(notice?.textContent?.startsWith('This note exceeds the 500,000 character limit. Split it into multiple notes.') ?? false).toBe(readOnly);
    if (!readOnly) return;
    await click(buttonNamed(m.container, 'Split into notes'));
    expect(pasted!.dest).toBe('');
    // Each part is numbered in its title and stays 1,000 characters inside the limit.
    const parts = pasted!.files.map((f) => {
      const [, title, partBody] = /^---\ntitle: (.*)\n---\n\n([\s\S]*)$/.exec(f.content)!;
      return { name: f.fileName, title, partBody };
    });
    expect(parts.map((p) => [p.name, p.title, p.partBody.length <= 499_000])).toEqual([
      ['Huge (part 1).md', 'Huge (part 1)', true],
      ['Huge (part 2).md', 'Huge (part 2)', true],
    ]);
    expect(parts.map((p) => p.partBody).join('')).toBe(body);
    expect(m.container.querySelector('.qv-viewer-title')?.textContent).toBe('Huge (part 1).md');
    expect(m.container.textContent).toContain('Split into 2 notes beside "Huge.md".');
  });

  it("a selected folder tells how to bring files in without naming another system's program", async () => {
    const folder: VaultEntry = { entryType: 'directory', relativePath: 'Projects', name: 'Projects' };
    m = await renderInDocument(view(props({ entries: [folder, ...entries] })));
    await click(row('Projects'));
    const help = m.container.querySelector('.qv-viewer-help')!.textContent!;
    expect(help).toContain('files from your file manager onto this row');
    expect(help).not.toContain('Explorer');
  });

  it('a blocked body is not written', async () => {
    m = await renderInDocument(view(props()));
    await click(row('b.md'));
    await source();
    await act(async () => typeOver(sourceView(), 'bad\u0000'));
    await click(buttonNamed(m.container, 'Save'));
    expect(m.container.querySelector('#vault-intake-notice-title')?.textContent).toBe("Can't save this note");
    await click(buttonNamed(m.container, 'OK'));
    expect(fakeShell.commands()).not.toContain('write_vault_markdown_file');
  });

  // Another program's save replaces the note as editors and `git checkout` do.
  const changeOnDisk = (path: string, text: string) => files.set(path, text);
  const vaultChanged = () => act(async () => fakeShell.emit('vault://changed', { vaultRoot: '/v' }));
  const questions = () => fakeShell.calls.filter((c) => c.cmd === 'plugin:dialog|message').map((c) => c.args);

  it.each([
    { how: 'the vault watch', tell: vaultChanged },
    { how: 'the window coming back into focus', tell: () => act(async () => void window.dispatchEvent(new Event('focus'))) },
  ])('a note without edits is read again in place when $how reports a change', async ({ tell }) => {
    m = await renderInDocument(view(props()));
    await click(row('a.md'));
    await source();
    sourceView().dispatch({ selection: { anchor: 2 } });
    changeOnDisk('a.md', '---\ntitle: A\n---\n\nBody from elsewhere');
    await tell();
    expect(textOf(sourceView())).toBe('Body from elsewhere');
    expect(sourceView().state.selection.main.head).toBe(2);
    expect(m.container.textContent).toContain('This note was changed on disk; it now shows the version on disk.');
    // What was read is what the next save hands back: saving after the reload overwrites nothing unseen.
    await act(async () => typeOver(sourceView(), 'Body from elsewhere, and mine'));
    await click(buttonNamed(m.container, 'Save'));
    expect(files.get('a.md')).toBe('---\ntitle: A\n---\n\nBody from elsewhere, and mine');
    expect(questions()).toEqual([]);
  });

  it('a change to another note, or in another vault, leaves the open note alone', async () => {
    m = await renderInDocument(view(props()));
    await click(row('a.md'));
    const reads = () => fakeShell.commands().filter((c) => c === 'read_vault_markdown_note').length;
    const before = reads();
    await act(async () => fakeShell.emit('vault://changed', { vaultRoot: '/other' }));
    await act(async () => fakeShell.emit('vault://changed', { vaultRoot: '/v', paths: ['b.md'] }));
    expect(reads()).toBe(before);
  });

  it.each([
    {
      answer: 'Keep mine and overwrite',
      disk: { 'a.md': '---\ntitle: A\n---\n\nmine' },
      editor: 'mine',
      open: 'a.md',
      says: 'Saved.',
    },
    {
      answer: 'Load the version on disk',
      disk: { 'a.md': 'theirs' },
      editor: 'theirs',
      open: 'a.md',
      says: 'Loaded the version on disk; your edits were dropped.',
    },
    {
      answer: 'Save mine as a new note',
      disk: { 'a.md': 'theirs', 'a (my version).md': '---\ntitle: A\n---\n\nmine' },
      editor: 'mine',
      open: 'a (my version).md',
      says: 'Saved your text as "a (my version).md"; "a.md" keeps the version on disk.',
    },
    {
      answer: 'Cancel',
      disk: { 'a.md': 'theirs' },
      editor: 'mine',
      open: 'a.md',
      says: 'Not saved: the note was changed on disk. Your edits are still here.',
    },
  ])('a save over a change it has not seen asks first: $answer', async ({ answer, disk, editor, open, says }) => {
    fakeShell.answer('plugin:dialog|message', () => answer);
    fakeShell.answer('create_vault_markdown_file', ({ parentRelative, name }) => {
      const path = `${parentRelative ? `${parentRelative}/` : ''}${String(name)}.md`;
      if (files.has(path)) throw new Error('A file or folder with that name already exists.');
      files.set(path, '# New note\n\n');
      return path;
    });
    m = await renderInDocument(view(props()));
    await click(row('a.md'));
    await source();
    await act(async () => typeOver(sourceView(), 'mine'));
    // Renamed over between the open and the save, with no event on the way (a network drive).
    changeOnDisk('a.md', 'theirs');
    await click(buttonNamed(m.container, 'Save'));
    expect(questions()).toEqual([
      {
        message:
          '"a.md" was changed on disk by another program, and your edits to it are not saved. Keep your text and write it over the version on disk, load the version on disk instead, or save your text as a new note beside it?',
        title: 'Note changed on disk',
        kind: 'warning',
        buttons: { custom: ['Keep mine and overwrite', 'Load the version on disk', 'Save mine as a new note', 'Cancel'] },
      },
    ]);
    expect(Object.fromEntries([...files].filter(([p]) => p !== 'b.md'))).toEqual(disk);
    expect(m.container.querySelector('.qv-viewer-title')?.textContent).toBe(open);
    await source();
    expect(textOf(sourceView())).toBe(editor);
    expect(m.container.textContent).toContain(says);
  });

  it('edits over a change the watch reports are asked about once, and never written over', async () => {
    fakeShell.answer('plugin:dialog|message', () => 'Cancel');
    m = await renderInDocument(view(props()));
    await click(row('a.md'));
    await source();
    await act(async () => typeOver(sourceView(), 'mine'));
    changeOnDisk('a.md', 'theirs');
    await vaultChanged();
    await act(async () => void window.dispatchEvent(new Event('focus')));
    expect(questions()).toHaveLength(1);
    expect(m.container.textContent).toContain('Your edits are kept. The note on disk is different; saving will ask again.');
    await act(async () => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 's', ctrlKey: true })));
    expect(questions()).toHaveLength(2);
    expect([files.get('a.md'), textOf(sourceView())]).toEqual(['theirs', 'mine']);
  });

  it('the watch reporting a change the save is already asking about asks nothing more', async () => {
    const answer = deferred<string>();
    fakeShell.answer('plugin:dialog|message', () => answer.promise);
    m = await renderInDocument(view(props()));
    await click(row('a.md'));
    await source();
    await act(async () => typeOver(sourceView(), 'mine'));
    changeOnDisk('a.md', 'theirs');
    await click(buttonNamed(m.container, 'Save'));
    await vaultChanged();
    expect(questions()).toHaveLength(1);
    await act(async () => answer.resolve('Cancel'));
    await vaultChanged();
    await act(async () => void window.dispatchEvent(new Event('focus')));
    expect(questions()).toHaveLength(1);
    expect([files.get('a.md'), textOf(sourceView())]).toEqual(['theirs', 'mine']);
  });

  it('a long note asks "Save anyway?" once, and a dismissed question says the note was not saved', async () => {
    const long = 'l'.repeat(100_001);
    files.set('Long.md', long);
    m = await renderInDocument(view(props({ entries: [note('Long.md')] })));
    await click(row('Long.md'));
    await source();
    const ask = () => m!.container.querySelector('#vault-intake-notice-title');
    await act(async () => typeOver(sourceView(), `${long}1`));
    await click(buttonNamed(m.container, 'Save'));
    expect(ask()).not.toBeNull();
    await click(buttonNamed(m.container, 'Cancel'));
    expect(files.get('Long.md')).toBe(long);
    expect(m.container.textContent).toContain('Not saved: the question about the long note was dismissed. Save again to be asked again.');
    await click(buttonNamed(m.container, 'Save'));
    await click(buttonNamed(m.container, 'Save anyway'));
    expect(files.get('Long.md')).toBe(`${long}1`);
    await act(async () => typeOver(sourceView(), `${long}12`));
    await click(buttonNamed(m.container, 'Save'));
    expect(ask()).toBeNull();
    expect(files.get('Long.md')).toBe(`${long}12`);
  });

  it('while the vault folder is gone, Save and Ctrl+S say why and point to Save as…', async () => {
    m = await renderInDocument(view(props()));
    await click(row('a.md'));
    await source();
    await act(async () => typeOver(sourceView(), 'kept'));
    await m.rerender(view(props({ lostVaultRoot: '/v' })));
    const said =
      'Not saved: the library folder is gone, so the note cannot be written there. Use "Save as…" in the notice above to keep your text in another place.';
    await click(buttonNamed(m.container, 'Save'));
    expect(m.container.textContent).toContain(said);
    await click(buttonNamed(m.container, 'Dismiss'));
    expect(m.container.textContent).not.toContain(said);
    await act(async () => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 's', ctrlKey: true })));
    expect(m.container.textContent).toContain(said);
    expect(fakeShell.commands()).not.toContain('write_vault_markdown_file');
  });

  it('the first-run screen names the default folder and offers the other ways in', async () => {
    m = await renderInDocument(view(props({ saveFolderRoot: null, suggestedDefaultPath: '/home/me/Documents/QuillstackVault/' })));
    expect(m.container.textContent).toContain('Creates your folder in Documents (QuillstackVault)');
    expect(buttonNamed(m.container, 'Get started')).toBeTruthy();
    await m.rerender(view(props({ saveFolderRoot: null, bootstrapDone: false })));
    expect(m.container.textContent).toBe('Loading…');
    await m.rerender(view(props({ saveFolderRoot: null, error: null })));
    expect(m.container.textContent).toContain('We could not determine the suggested files folder');
  });

  it.each([
    [false, 'as Markdown files you can search by name, keyword and meaning', 'chat'],
    [true, 'the memory the AI uses when you chat', 'search by name'],
  ])('the first-run screen with chat in the build %s says what the build gives', async (chat, says, not) => {
    build.chat = chat;
    try {
      m = await renderInDocument(view(props({ saveFolderRoot: null, suggestedDefaultPath: '/home/me/Documents/QuillstackVault/' })));
      const text = m.container.querySelector('.qv-first-run-text')!.textContent!;
      expect(text).toContain(says);
      expect(text).not.toContain(not);
    } finally {
      build.chat = false;
    }
  });

  it.each([
    { text: '---\na: 1\n---\n\nBody', body: 'Body', yaml: 'a: 1' },
    { text: '---\na: 1\n---\nBody', body: 'Body', yaml: 'a: 1' },
    { text: '\nNo block', body: '\nNo block', yaml: null },
  ])('fills the editor from $text', ({ text, body, yaml }) => {
    expect(editorBodyOf(text)).toEqual({ frontMatterYaml: yaml, body });
  });
});
