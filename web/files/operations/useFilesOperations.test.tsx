import { act, useRef, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../../shell/testing/fakeShell';
import { buttonNamed, click, renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import { withAncestorsExpanded } from '../sidebar/fileTree';
import type { VaultEntry } from '../vault/vaultTypes';

vi.mock('../../shell/ipc', async () => {
  const { fakeShell } = await import('../../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});
vi.mock('../embeddings/indexNoteEmbeddings', () => ({ indexNoteEmbeddings: vi.fn(async () => undefined) }));
const { VaultIntakeDialogProvider } = await import('../intake/VaultIntakeDialogProvider');
const { useFilesOperations } = await import('./useFilesOperations');
type Request = import('./operationsHost').ClassifiedSaveRequest;
type Ops = import('./useFilesOperations').FilesOperations;

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

interface Seen {
  ops?: Ops;
  openPath: string | null;
  selected: VaultEntry | null;
  expanded: ReadonlySet<string>;
  error: string | null;
  status: string | null;
  request: Request | null;
  requests: Request[];
  setVault?: (v: string) => void;
  setOpenPath?: (path: string | null) => void;
  dirty: boolean;
  text: string;
  reloads: number;
}

const entries: VaultEntry[] = [
  { entryType: 'directory', relativePath: 'projects', name: 'projects' },
  { entryType: 'markdown', relativePath: 'projects/plan.md', name: 'plan.md' },
  { entryType: 'directory', relativePath: 'archive', name: 'archive' },
];

function Workspace({ seen }: { seen: Seen }) {
  const sidebar = useRef<HTMLDivElement>(null);
  const [vaultRoot, setVault] = useState('/vault');
  const [openPath, setOpenPath] = useState<string | null>(seen.openPath);
  const [selected, setSelected] = useState<VaultEntry | null>(seen.selected);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(seen.expanded);
  const [request, setRequest] = useState<Request | null>(null);
  seen.setVault = setVault;
  seen.setOpenPath = setOpenPath;
  const ops = useFilesOperations({
    vaultRoot,
    entries,
    currentFolder: 'projects',
    selected,
    setSelected,
    openNotePath: openPath,
    openNoteText: () => seen.text,
    openNoteDirty: () => seen.dirty,
    moveOpenNote: setOpenPath,
    moveRecents: () => undefined,
    reloadOpenNote: async () => void (seen.reloads += 1),
    updateExpanded: (update) => setExpanded((e) => update(e)),
    expandAncestors: (path) => setExpanded((e) => withAncestorsExpanded(e, [path])),
    showError: (m) => (seen.error = m),
    showStatus: (m) => (seen.status = m),
    refresh: async () => undefined,
    openClassifiedSave: (r) => {
      seen.requests.push(r);
      setRequest(r);
    },
    clearClassifiedSave: () => setRequest(null),
    sidebar,
  });
  Object.assign(seen, { ops, openPath, selected, expanded, request });
  return (
    <div ref={sidebar} data-drop-target="__root__" onContextMenu={(e) => ops.openMenu(e, null)}>
      {entries.map((entry) => (
        <div
          key={entry.relativePath}
          className="row"
          data-path={entry.relativePath}
          data-drop-target={entry.entryType === 'directory' ? entry.relativePath : 'projects'}
          onContextMenu={(e) => ops.openMenu(e, entry)}
          onPointerDown={(e) => ops.rowPointerDown(e, entry)}
          onClick={() => {
            if (!ops.clickEndsDrag()) setSelected(entry);
          }}
        >
          {entry.name}
        </div>
      ))}
      {ops.retitleOffer}
      {ops.elements}
    </div>
  );
}

function newSeen(patch: Partial<Seen> = {}): Seen {
  return {
    openPath: null,
    selected: null,
    expanded: new Set(),
    error: null,
    status: null,
    request: null,
    requests: [],
    dirty: false,
    text: '',
    reloads: 0,
    ...patch,
  };
}

async function typeInto(el: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  await act(async () => {
    setter.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('tree operations', () => {
  let m: Mounted | undefined;
  beforeEach(() => {
    fakeShell.reset();
    fakeShell.answer('plugin:event|listen', () => 1);
    fakeShell.answer('plugin:window|scale_factor', () => 1.5);
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
    delete (document as { elementFromPoint?: unknown }).elementFromPoint;
  });

  const row = (path: string) => m!.container.querySelector<HTMLElement>(`[data-path="${path}"]`)!;
  const rightClick = (el: Element) =>
    act(async () => void el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 5, clientY: 5 })));
  const menuItems = () => [...document.querySelectorAll('[role="menuitem"]')].map((b) => b.textContent);
  const chooseMenu = (label: string) => click([...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent === label)!);

  it('the background menu offers only a new sub-folder; an empty name keeps the dialog', async () => {
    const seen = newSeen();
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <Workspace seen={seen} />
      </VaultIntakeDialogProvider>,
    );
    await rightClick(m.container.firstElementChild!);
    expect(menuItems()).toEqual(['Create sub-folder…']);
    await chooseMenu('Create sub-folder…');
    const name = document.querySelector<HTMLInputElement>('input[aria-label="Name"]')!;
    expect(name.value).toBe('New folder');
    await typeInto(name, '   ');
    await click(buttonNamed(document.body, 'Create folder'));
    expect(seen.error).toBe('Folder name is empty.');
    expect(document.querySelector('#new-folder-title')).not.toBeNull();
    await typeInto(name, ' Ideas ');
    await click(buttonNamed(document.body, 'Create folder'));
    expect(fakeShell.calls.filter((c) => c.cmd === 'create_vault_subfolder').map((c) => c.args)).toEqual([
      { vaultRoot: '/vault', parentRelative: '', name: 'Ideas' },
    ]);
    expect(document.querySelector('#new-folder-title')).toBeNull();
  });

  it("renaming the open note's folder moves the open note, the selection and the expanded folders", async () => {
    const seen = newSeen({
      openPath: 'projects/plan.md',
      selected: entries[1],
      expanded: new Set(['projects', 'archive']),
    });
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <Workspace seen={seen} />
      </VaultIntakeDialogProvider>,
    );
    await rightClick(row('projects'));
    expect(menuItems()).toEqual(['Rename…', 'Move to…', 'Delete…', 'Create sub-folder…']);
    await chooseMenu('Rename…');
    await typeInto(document.querySelector<HTMLInputElement>('input[aria-label="Name"]')!, 'work');
    await click(buttonNamed(document.body, 'Rename'));
    expect(fakeShell.calls.find((c) => c.cmd === 'rename_vault_entry')?.args).toEqual({ vaultRoot: '/vault', relativePath: 'projects', newName: 'work' });
    expect(seen.openPath).toBe('work/plan.md');
    expect(seen.selected).toMatchObject({ relativePath: 'work/plan.md', name: 'plan.md' });
    expect([...seen.expanded].sort()).toEqual(['archive', 'work']);
    expect(seen.status).toBe('Renamed to "work".');
    expect(document.querySelector('[aria-label="File name change"]')).toBeNull();
  });

  it('renaming the open note offers its title; "Update title" writes unsaved edits only past the intake check', async () => {
    const seen = newSeen({ openPath: 'projects/plan.md', selected: entries[1], dirty: true, text: `---\ntitle: Plan\n---\n\n${'x'.repeat(100_001)}` });
    fakeShell.answer('patch_vault_markdown_title', () => null);
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <Workspace seen={seen} />
      </VaultIntakeDialogProvider>,
    );
    await rightClick(row('projects/plan.md'));
    await chooseMenu('Rename…');
    await typeInto(document.querySelector<HTMLInputElement>('input[aria-label="Name"]')!, 'road-map.md');
    await click(buttonNamed(document.body, 'Rename'));
    expect(seen.openPath).toBe('projects/road-map.md');
    const offer = document.querySelector('[aria-label="File name change"]')!;
    expect(offer.textContent).toContain('Suggested title: road map');
    await click(buttonNamed(document.body, 'Update title'));
    expect(document.querySelector('#vault-intake-notice-title')?.textContent).toBe('Large note');
    await click(buttonNamed(document.body, 'Cancel'));
    await settle();
    expect(fakeShell.commands()).not.toContain('patch_vault_markdown_title');
    expect(document.querySelector('[aria-label="File name change"]')).not.toBeNull();
    await click(buttonNamed(document.body, 'Update title'));
    await click(buttonNamed(document.body, 'Save anyway'));
    await settle();
    expect(fakeShell.calls.find((c) => c.cmd === 'patch_vault_markdown_title')?.args).toEqual({
      vaultRoot: '/vault',
      relativePath: 'projects/road-map.md',
      fullContent: seen.text,
      newTitle: 'road map',
    });
    expect([seen.reloads, seen.status]).toEqual([1, 'Title in file details updated to match the file name.']);
  });

  it.each([
    { renamed: 'projects/plan.md', open: 'projects/plan.md', then: ['archive/other.md'], stays: false, why: 'opening another note' },
    { renamed: 'projects/plan.md', open: 'projects/plan.md', then: [null], stays: false, why: 'opening a folder' },
    { renamed: 'projects/plan.md', open: 'archive/other.md', then: [], stays: true, why: 'a note renamed while another is open, nothing opened since' },
    { renamed: 'projects/plan.md', open: 'archive/other.md', then: ['projects/road-map.md'], stays: true, why: 'then opening the renamed note' },
    {
      renamed: 'projects/plan.md',
      open: 'archive/other.md',
      then: ['projects/road-map.md', 'archive/other.md'],
      stays: false,
      why: 'then opening it and another after it',
    },
  ])('the title offer after a rename stays: $stays ($why)', async ({ renamed, open, then, stays }) => {
    const seen = newSeen({ openPath: open, selected: entries[1] });
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <Workspace seen={seen} />
      </VaultIntakeDialogProvider>,
    );
    await rightClick(row(renamed));
    await chooseMenu('Rename…');
    await typeInto(document.querySelector<HTMLInputElement>('input[aria-label="Name"]')!, 'road-map.md');
    await click(buttonNamed(document.body, 'Rename'));
    expect(document.querySelector('[aria-label="File name change"]')).not.toBeNull();
    for (const path of then) await act(async () => seen.setOpenPath!(path));
    expect(document.querySelector('[aria-label="File name change"]') !== null).toBe(stays);
  });

  it('a note\'s rename field selects only the stem, and a new name without ".md" keeps the extension', async () => {
    const seen = newSeen({ openPath: 'projects/plan.md', selected: entries[1] });
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <Workspace seen={seen} />
      </VaultIntakeDialogProvider>,
    );
    const renameTo = async (path: string, typed: string | null) => {
      await rightClick(row(path));
      await chooseMenu('Rename…');
      const field = document.querySelector<HTMLInputElement>('input[aria-label="Name"]')!;
      const opened = { focused: document.activeElement === field, selected: field.value.slice(field.selectionStart!, field.selectionEnd!) };
      if (typed !== null) await typeInto(field, typed);
      await click(buttonNamed(document.body, 'Rename'));
      return opened;
    };
    expect(await renameTo('projects/plan.md', 'road-map')).toEqual({ focused: true, selected: 'plan' });
    expect(seen.openPath).toBe('projects/road-map.md');
    expect(await renameTo('archive', null)).toEqual({ focused: true, selected: 'archive' });
    await renameTo('projects/plan.md', 'Summary.MD');
    await renameTo('projects/plan.md', 'v2.notes');
    expect(fakeShell.calls.filter((c) => c.cmd === 'rename_vault_entry').map((c) => c.args.newName)).toEqual(['road-map.md', 'Summary.MD', 'v2.notes.md']);
  });

  it('a folder with a listed note cannot be deleted; an empty one asks first', async () => {
    const seen = newSeen({ selected: entries[2], expanded: new Set(['archive']) });
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <Workspace seen={seen} />
      </VaultIntakeDialogProvider>,
    );
    await rightClick(row('projects'));
    await chooseMenu('Delete…');
    expect(document.querySelector('#delete-title')?.textContent).toBe('Cannot delete folder');
    expect(document.querySelector('.qv-form-dialog-body')?.textContent).toBe(
      'Folder "projects" cannot be deleted because it contains files or subfolders. Delete or move them first.',
    );
    expect([...document.querySelectorAll('.qv-form-dialog-footer button')].map((b) => b.textContent)).toEqual(['OK']);
    await click(buttonNamed(document.body, 'OK'));
    await rightClick(row('archive'));
    await chooseMenu('Delete…');
    expect(document.querySelector('.qv-form-dialog-body')?.textContent).toBe('Delete empty folder "archive"?');
    await click(buttonNamed(document.body, 'Delete'));
    expect(fakeShell.commands()).toContain('delete_vault_entry');
    expect([seen.selected, [...seen.expanded], seen.status]).toEqual([null, [], 'Deleted folder "archive".']);
  });

  it('a press that moves 5 pixels is a click; 6 pixels drags the row to the folder under the pointer', async () => {
    const seen = newSeen({ openPath: 'projects/plan.md' });
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <Workspace seen={seen} />
      </VaultIntakeDialogProvider>,
    );
    const sidebar = m.container.firstElementChild as HTMLElement;
    sidebar.getBoundingClientRect = () => ({ left: 0, top: 0, right: 200, bottom: 300, width: 200, height: 300 }) as DOMRect;
    const archive = row('archive');
    document.elementFromPoint = (_x: number, y: number) => (y > 100 ? archive : row('projects/plan.md'));
    const pointer = (type: string, target: EventTarget, x: number, y: number) =>
      act(async () => void target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 0 })));
    const press = async (x: number, y: number, toX: number, toY: number) => {
      await pointer('pointerdown', row('projects/plan.md'), x, y);
      await pointer('pointermove', document, toX, toY);
      await pointer('pointerup', document, toX, toY);
      await pointer('click', row('projects/plan.md'), toX, toY);
      await settle();
    };
    await press(10, 10, 15, 10);
    expect(fakeShell.commands()).not.toContain('move_vault_entry');
    expect(seen.selected?.relativePath).toBe('projects/plan.md');
    await act(async () => seen.ops!.rowPointerDown({ button: 0, clientX: 10, clientY: 10 } as never, entries[1]));
    await pointer('pointermove', document, 10, 150);
    expect(seen.ops!.draggedPath).toBe('projects/plan.md');
    expect(seen.ops!.dropTarget).toBe('archive');
    await pointer('pointerup', document, 10, 150);
    await settle();
    expect(fakeShell.calls.find((c) => c.cmd === 'move_vault_entry')?.args).toEqual({
      vaultRoot: '/vault',
      fromRelative: 'projects/plan.md',
      toParentRelative: 'archive',
    });
    expect([seen.openPath, seen.status]).toEqual(['archive/plan.md', 'Moved to "archive/plan.md".']);
  });
});

describe('imports', () => {
  let m: Mounted | undefined;
  beforeEach(() => {
    fakeShell.reset();
    fakeShell.answer('plugin:event|listen', () => 1);
    fakeShell.answer('plugin:window|scale_factor', () => 1.5);
    fakeShell.answer('read_external_plain_text_utf8', (a) => `text of ${String(a.absolutePath)}`);
    fakeShell.answer('extract_pdf_plain_text_from_path', (a) => `pdf text of ${String(a.absolutePath)}`);
    fakeShell.answer('import_external_markdown_files', (a) => (a.sourcePaths as string[]).map((p) => `docs/${p.slice(p.lastIndexOf('/') + 1)}`));
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  async function mount(seen: Seen) {
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <Workspace seen={seen} />
      </VaultIntakeDialogProvider>,
    );
    await settle();
  }
  const drop = async (paths: string[]) => {
    await act(async () => fakeShell.emit('window://drag-drop', { paths, position: { x: 9000, y: 9000 } }));
    await settle();
  };

  it('a text file dropped with PDFs opens first; the PDFs follow when it closes, one save each', async () => {
    const seen = newSeen();
    await mount(seen);
    await drop(['/in/a.pdf', '/in/notes.txt', '/in/b.pdf']);
    expect(seen.requests.map((r) => [r.title, r.destinationOverride])).toEqual([['notes', '']]);
    expect(seen.requests[0].body).toBe('text of /in/notes.txt');
    await act(async () => seen.ops!.onClassifiedSaved());
    await act(async () => seen.ops!.onClassifiedClosed());
    await settle();
    expect(seen.requests.map((r) => r.title)).toEqual(['notes', 'a']);
    expect(seen.requests[1].body).toContain('pdf text of /in/a.pdf');
    await act(async () => seen.ops!.onClassifiedSaved());
    await act(async () => seen.ops!.onClassifiedClosed());
    await settle();
    expect(seen.requests.map((r) => r.title)).toEqual(['notes', 'a', 'b']);
  });

  it('refusals and the two-text-file rule', async () => {
    const seen = newSeen();
    await mount(seen);
    await drop(['/in/a.txt', '/in/b.txt']);
    expect(seen.error).toBe('Drop one .txt file at a time so you can set category and tags in Save.');
    await drop(['/in/a.md', '/in/x.json', '/in/y.csv']);
    expect(seen.error).toBe(
      'Quillstack stores Markdown notes, not data files. Paste a summary into a new note, or keep the raw file outside your library. (1 other unsupported file(s) skipped.)',
    );
    expect(seen.status).toBe('Imported 1 Markdown file.');
    expect(fakeShell.calls.filter((c) => c.cmd === 'import_external_markdown_files').map((c) => c.args.sourcePaths)).toEqual([['/in/a.md']]);
  });

  it('a vault change ends the PDF queue and drops the pending save', async () => {
    const seen = newSeen();
    await mount(seen);
    await drop(['/in/a.pdf', '/in/b.pdf']);
    expect(seen.request?.title).toBe('a');
    await act(async () => seen.setVault!('/other'));
    await settle();
    expect(seen.request).toBeNull();
    await act(async () => seen.ops!.onClassifiedSaved());
    await act(async () => seen.ops!.onClassifiedClosed());
    await settle();
    expect(seen.requests.map((r) => r.title)).toEqual(['a']);
  });

  it('a PDF that cannot be read shows why, and the next one opens', async () => {
    fakeShell.answer('extract_pdf_plain_text_from_path', (a) =>
      String(a.absolutePath).endsWith('a.pdf') ? Promise.reject('This PDF is password-protected.') : 'fine',
    );
    const seen = newSeen();
    await mount(seen);
    await drop(['/in/a.pdf', '/in/b.pdf']);
    expect(document.querySelector('#pdf-import-error-title')?.textContent).toBe("Couldn't import PDF");
    expect(seen.requests.map((r) => r.title)).toEqual(['b']);
  });

  it('pasted .md files outside a text field are imported into the current folder; inside one they are not', async () => {
    fakeShell.answer('import_pasted_markdown_files', (a) => (a.files as { fileName: string }[]).map((f) => `projects/${f.fileName}`));
    const seen = newSeen();
    await mount(seen);
    const files = [new File(['# A'], 'a.md'), new File(['# B'], 'B.MD'), new File(['x'], 'c.txt')];
    const paste = (target: EventTarget) => {
      const e = new Event('paste', { bubbles: true, cancelable: true });
      Object.defineProperty(e, 'clipboardData', { value: { files } });
      target.dispatchEvent(e);
      return e;
    };
    const field = document.createElement('textarea');
    document.body.append(field);
    await act(async () => void paste(field));
    await settle();
    expect(fakeShell.commands()).not.toContain('import_pasted_markdown_files');
    const e = await act(async () => paste(document.body));
    await settle();
    expect(e.defaultPrevented).toBe(true);
    expect(fakeShell.calls.find((c) => c.cmd === 'import_pasted_markdown_files')?.args).toEqual({
      vaultRoot: '/vault',
      destParentRelative: 'projects',
      files: [
        { fileName: 'a.md', content: '# A' },
        { fileName: 'B.MD', content: '# B' },
      ],
    });
    expect(seen.status).toBe('Pasted 2 Markdown files from clipboard.');
    field.remove();
  });
});
