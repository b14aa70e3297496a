// Everything in the Files workspace that changes the vault's files from the tree or brings files
// in: the context menu and its dialogs, the retitle offer, drag-move, "Add file…", files dropped
// on the window, pasted Markdown files and the PDF queue. The workspace keeps its own state and
// hands this hook what it needs; the hook gives back handlers for the tree and the elements to draw.
import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent, type ReactNode, type RefObject } from 'react';
import { invoke } from '../../shell/ipc';
import { isDesktopShell } from '../../shell/platform';
import { subscribeWindowEvent, WINDOW_LABEL } from '../../shell/windowApi';
import { indexNoteEmbeddings } from '../embeddings/indexNoteEmbeddings';
import { PdfImportErrorDialog } from '../intake/IntakeDialogs';
import { splitFrontMatter } from '../notes/noteText';
import { importDialogExtensions, importDialogFilterName, importKindForPath, importRefusalMessage, importTitleFromPath, pdfTextToMarkdown, pdfTitleFromPath } from '../intake/noteIntake';
import { errorMessageText } from '../../shell/errorText';
import { noteTitleFromPath } from '../search/searchRanking';
import type { VaultEntry } from '../vault/vaultTypes';
import { useVaultIntakeDialog } from '../intake/VaultIntakeDialogProvider';
import { dragHasStarted, dropDestination, dropTargetAt, insideBox, type Point } from './dropTarget';
import {
  NO_MARKDOWN_IMPORTED,
  NO_MARKDOWN_PASTED,
  PDF_QUEUE_BUSY_ADD,
  PDF_QUEUE_BUSY_DROP,
  importedMarkdownStatus,
  isMarkdownFileName,
  pastedMarkdownStatus,
  planDrop,
  textImportTitle,
} from './importPlans';
import { emptyPdfQueue, pdfQueueActive, pdfQueueReduce, type PdfQueueEvent, type PdfQueueItem } from './pdfQueue';
import { DeleteDialog, NewFolderDialog, RenameDialog, RetitleOffer, TreeContextMenu } from './TreeDialogs';
import { isSameOrInside, joinVaultPath, parentOf, remapPath, renamedNoteName, remapPathSet, withoutPathsInside } from './vaultPaths';

/** What the classified-save dialog is opened with by an import. */
export interface ClassifiedSaveRequest {
  body: string;
  title: string;
  docType: 'note';
  /** The folder the note goes to in place of the current one; null for the current folder. */
  destinationOverride: string | null;
}

export interface FilesOperationsHost {
  vaultRoot: string | null;
  entries: VaultEntry[];
  /** The folder of the selection, where "Add file…" and pasted files go. */
  currentFolder: string;
  selected: VaultEntry | null;
  setSelected(entry: VaultEntry | null): void;
  openNotePath: string | null;
  /** The editor's whole text of the open note, unsaved edits included. */
  openNoteText(): string;
  openNoteDirty(): boolean;
  /** The open note now lives at another path (its folder or itself was renamed or moved). */
  moveOpenNote(newPath: string): void;
  /** Reads the open note again and sets its front matter, editor text and saved body from the file. */
  reloadOpenNote(): Promise<void>;
  updateExpanded(update: (expanded: ReadonlySet<string>) => Set<string>): void;
  /** Expands every ancestor folder of the path, the path itself not included. */
  expandAncestors(path: string): void;
  showError(message: string | null): void;
  showStatus(message: string | null): void;
  refresh(): Promise<void>;
  openClassifiedSave(request: ClassifiedSaveRequest): void;
  clearClassifiedSave(): void;
  sidebar: RefObject<HTMLElement | null>;
}

interface MenuState {
  x: number;
  y: number;
  parent: string;
  entry: VaultEntry | null;
}

interface DragGesture {
  entry: VaultEntry;
  start: Point;
  moved: boolean;
}

const messageOf = errorMessageText;

export function useFilesOperations(host: FilesOperationsHost) {
  const { ensureBodySaveAllowed } = useVaultIntakeDialog();
  const hostRef = useRef(host);
  hostRef.current = host;
  const vaultRoot = host.vaultRoot;
  const vaultRef = useRef(vaultRoot);
  vaultRef.current = vaultRoot;

  const [menu, setMenu] = useState<MenuState | null>(null);
  const [newFolder, setNewFolder] = useState<{ parent: string; name: string } | null>(null);
  const [rename, setRename] = useState<{ entry: VaultEntry; name: string } | null>(null);
  const [deleting, setDeleting] = useState<{ entry: VaultEntry; refused: boolean; text: string } | null>(null);
  const [offer, setOffer] = useState<{ path: string; title: string } | null>(null);
  const [offerBusy, setOfferBusy] = useState(false);
  const [draggedPath, setDraggedPath] = useState<string | null>(null);
  const [dropTarget, setDropTarget] = useState<string | null>(null);
  const [pdfError, setPdfError] = useState<string | null>(null);

  // ---- the PDF queue: its state lives in a ref so that effects see the latest, and a counter
  // re-renders the workspace when it changes.
  const queue = useRef(emptyPdfQueue);
  const [, setQueueVersion] = useState(0);

  const sendToQueue = useCallback((event: PdfQueueEvent) => {
    const { state, effects } = pdfQueueReduce(queue.current, event);
    queue.current = state;
    setQueueVersion((v) => v + 1);
    for (const effect of effects) {
      const h = hostRef.current;
      if (effect.kind === 'read') void readPdf(effect.item, effect.run);
      else if (effect.kind === 'openDialog') {
        h.showStatus(null);
        h.openClassifiedSave({
          body: pdfTextToMarkdown(effect.item.absolutePath, effect.text),
          title: pdfTitleFromPath(effect.item.absolutePath),
          docType: 'note',
          destinationOverride: effect.item.destParentRelative,
        });
      } else if (effect.kind === 'readFailed') {
        h.showStatus(null);
        setPdfError(effect.message);
      } else {
        h.showStatus(null);
        h.clearClassifiedSave();
      }
    }
    // readPdf is defined below and only reads refs.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const readPdf = async (item: PdfQueueItem, run: number) => {
    const h = hostRef.current;
    h.showStatus('Checking PDF…');
    h.showError(null);
    try {
      const text = await invoke<string>('extract_pdf_plain_text_from_path', { absolutePath: item.absolutePath });
      sendToQueue({ kind: 'readDone', run, text });
    } catch (e) {
      sendToQueue({ kind: 'readFailed', run, message: errorMessageText(e) });
    }
  };

  // A vault change ends the queue and forgets a pending save, so nothing chosen for one vault is
  // saved into another.
  const lastVault = useRef(vaultRoot);
  useEffect(() => {
    if (lastVault.current === vaultRoot) return;
    lastVault.current = vaultRoot;
    if (pdfQueueActive(queue.current) || queue.current.reading) sendToQueue({ kind: 'vaultChanged' });
    hostRef.current.clearClassifiedSave();
    setMenu(null);
    setNewFolder(null);
    setRename(null);
    setDeleting(null);
    setOffer(null);
  }, [vaultRoot, sendToQueue]);

  /** The classified-save dialog reported a save. */
  const onClassifiedSaved = useCallback(() => sendToQueue({ kind: 'saved' }), [sendToQueue]);
  /** The classified-save dialog closed. */
  const onClassifiedClosed = useCallback(() => sendToQueue({ kind: 'dialogClosed' }), [sendToQueue]);
  const queuePdfClassifiedImports = useCallback(
    (paths: string[]) => {
      if (pdfQueueActive(queue.current)) return;
      const dest = hostRef.current.currentFolder;
      sendToQueue({ kind: 'start', items: paths.map((absolutePath) => ({ absolutePath, destParentRelative: dest })) });
    },
    [sendToQueue],
  );

  // ---- paths after a change: the open note, the selection and the expanded folders follow.
  const followMove = (from: string, to: string) => {
    const h = hostRef.current;
    if (h.openNotePath && isSameOrInside(h.openNotePath, from)) h.moveOpenNote(remapPath(h.openNotePath, from, to));
    const sel = h.selected;
    if (sel && isSameOrInside(sel.relativePath, from)) {
      const path = remapPath(sel.relativePath, from, to);
      h.setSelected({ ...sel, relativePath: path, name: path.slice(path.lastIndexOf('/') + 1) });
    }
    h.updateExpanded((expanded) => remapPathSet(expanded, from, to));
    h.expandAncestors(to);
  };

  // ---- context menu and its dialogs
  const openMenu = useCallback((e: ReactMouseEvent, entry: VaultEntry | null) => {
    e.preventDefault();
    e.stopPropagation();
    hostRef.current.showError(null);
    const parent = entry ? (entry.entryType === 'directory' ? entry.relativePath : parentOf(entry.relativePath)) : '';
    setMenu({ x: e.clientX, y: e.clientY, parent, entry });
  }, []);
  const closeMenu = useCallback(() => setMenu(null), []);

  const createFolder = async () => {
    if (!newFolder || !vaultRoot) return;
    const h = hostRef.current;
    const name = newFolder.name.trim();
    if (name === '') {
      h.showError('Folder name is empty.');
      return;
    }
    try {
      await invoke('create_vault_subfolder', { vaultRoot, parentRelative: newFolder.parent, name });
      h.expandAncestors(joinVaultPath(newFolder.parent, name));
      h.showError(null);
      setNewFolder(null);
      await h.refresh();
    } catch (e) {
      h.showError(messageOf(e));
      setNewFolder(null);
    }
  };

  const renameEntry = async () => {
    if (!rename || !vaultRoot) return;
    const { entry } = rename;
    const typed = rename.name.trim();
    setRename(null);
    if (typed === '') return;
    const name = entry.entryType === 'markdown' ? renamedNoteName(typed) : typed;
    if (name === entry.name) return;
    const h = hostRef.current;
    try {
      await invoke('rename_vault_entry', { vaultRoot, relativePath: entry.relativePath, newName: name });
      const newPath = joinVaultPath(parentOf(entry.relativePath), name);
      followMove(entry.relativePath, newPath);
      h.showError(null);
      h.showStatus(`Renamed to "${newPath}".`);
      setOffer(entry.entryType === 'markdown' ? { path: newPath, title: noteTitleFromPath(name) } : null);
      await h.refresh();
    } catch (e) {
      h.showError(messageOf(e));
    }
  };

  const askDelete = (entry: VaultEntry) => {
    const h = hostRef.current;
    if (entry.entryType === 'directory') {
      const inside = h.entries.some((e) => e.relativePath.startsWith(`${entry.relativePath}/`));
      setDeleting({
        entry,
        refused: inside,
        text: inside
          ? `Folder "${entry.relativePath}" cannot be deleted because it contains files or subfolders. Delete or move them first.`
          : `Delete empty folder "${entry.relativePath}"?`,
      });
    } else {
      setDeleting({ entry, refused: false, text: `Delete file "${entry.relativePath}"? This cannot be undone.` });
    }
  };

  const deleteEntry = async () => {
    if (!deleting || !vaultRoot) return;
    const { entry } = deleting;
    const h = hostRef.current;
    try {
      await invoke('delete_vault_entry', { vaultRoot, relativePath: entry.relativePath });
      h.updateExpanded((expanded) => withoutPathsInside(expanded, entry.relativePath));
      if (h.selected && isSameOrInside(h.selected.relativePath, entry.relativePath)) h.setSelected(null);
      h.showError(null);
      setDeleting(null);
      h.showStatus(entry.entryType === 'directory' ? `Deleted folder "${entry.relativePath}".` : `Deleted "${entry.relativePath}".`);
      await h.refresh();
    } catch (e) {
      h.showError(messageOf(e));
      setDeleting(null);
    }
  };

  const updateTitle = async () => {
    if (!offer || !vaultRoot) return;
    const h = hostRef.current;
    const root = vaultRoot;
    setOfferBusy(true);
    try {
      const isOpen = h.openNotePath === offer.path;
      let fullContent: string;
      if (isOpen) {
        fullContent = h.openNoteText();
        // The editor's unsaved edits are written with the title, so they pass the save check.
        if (h.openNoteDirty() && !(await ensureBodySaveAllowed(splitFrontMatter(fullContent).body))) return;
      } else {
        fullContent = await invoke<string>('read_vault_markdown_file', { vaultRoot: root, relativePath: offer.path });
      }
      await invoke('patch_vault_markdown_title', { vaultRoot: root, relativePath: offer.path, fullContent, newTitle: offer.title });
      if (isOpen && vaultRef.current === root) await h.reloadOpenNote();
      setOffer(null);
      h.showStatus('Title in file details updated to match the file name.');
      await h.refresh();
    } catch (e) {
      h.showError(messageOf(e));
    } finally {
      setOfferBusy(false);
    }
  };

  // ---- drag-move of tree rows
  const gesture = useRef<DragGesture | null>(null);
  const swallowClick = useRef(false);

  const rowPointerDown = useCallback((e: ReactPointerEvent, entry: VaultEntry) => {
    if (e.button !== 0) return;
    swallowClick.current = false;
    gesture.current = { entry, start: { x: e.clientX, y: e.clientY }, moved: false };
    const sidebarBox = () => hostRef.current.sidebar.current;
    const onMove = (m: PointerEvent) => {
      const g = gesture.current;
      if (!g) return;
      const p = { x: m.clientX, y: m.clientY };
      if (!g.moved && !dragHasStarted(g.start, p)) return;
      if (!g.moved) {
        g.moved = true;
        swallowClick.current = true;
        setDraggedPath(g.entry.relativePath);
      }
      setDropTarget(insideBox(sidebarBox(), p) ? dropTargetAt(sidebarBox(), p) : null);
    };
    const finish = (up: PointerEvent) => {
      document.removeEventListener('pointermove', onMove);
      document.removeEventListener('pointerup', finish);
      document.removeEventListener('pointercancel', finish);
      const g = gesture.current;
      gesture.current = null;
      // Only the click this release produces is swallowed, not a later one.
      setTimeout(() => (swallowClick.current = false), 0);
      setDraggedPath(null);
      setDropTarget(null);
      const p = { x: up.clientX, y: up.clientY };
      const root = vaultRef.current;
      if (!g || !g.moved || !root || !insideBox(sidebarBox(), p)) return;
      void moveEntry(root, g.entry, dropTargetAt(sidebarBox(), p));
    };
    document.addEventListener('pointermove', onMove);
    document.addEventListener('pointerup', finish);
    document.addEventListener('pointercancel', finish);
    // moveEntry reads only refs and the host.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  /** For the row's click handler: true when this click ends a drag and must be ignored. */
  const clickEndsDrag = useCallback(() => {
    const swallow = swallowClick.current;
    swallowClick.current = false;
    return swallow;
  }, []);

  const moveEntry = async (root: string, entry: VaultEntry, folder: string) => {
    const h = hostRef.current;
    try {
      await invoke('move_vault_entry', { vaultRoot: root, fromRelative: entry.relativePath, toParentRelative: folder });
      const newPath = joinVaultPath(folder, entry.name);
      followMove(entry.relativePath, newPath);
      h.showError(null);
      h.showStatus(`Moved to "${newPath}".`);
      await h.refresh();
    } catch (e) {
      h.showError(messageOf(e));
    }
  };

  // ---- bringing files in
  const offerTextFile = async (path: string, kind: 'markdown' | 'plain-text', destinationOverride: string | null) => {
    const command = kind === 'markdown' ? 'read_external_markdown_utf8' : 'read_external_plain_text_utf8';
    const body = await invoke<string>(command, { absolutePath: path });
    hostRef.current.openClassifiedSave({
      body,
      title: kind === 'markdown' ? importTitleFromPath(path) : textImportTitle(path),
      docType: 'note',
      destinationOverride,
    });
  };

  const addFile = useCallback(async () => {
    const root = vaultRef.current;
    if (!root || !isDesktopShell()) return;
    const h = hostRef.current;
    let picked: string | null;
    try {
      picked = await invoke<string | null>('plugin:dialog|open', {
        options: {
          title: 'Choose a note file to import',
          multiple: false,
          directory: false,
          filters: [{ name: importDialogFilterName, extensions: [...importDialogExtensions] }],
        },
      });
    } catch (e) {
      h.showError(messageOf(e));
      return;
    }
    const path = typeof picked === 'string' ? picked.trim() : '';
    if (path === '') return;
    h.showError(null);
    h.showStatus(null);
    const kind = importKindForPath(path);
    if (kind === 'reject') {
      h.showError(importRefusalMessage(path));
      return;
    }
    if (kind === 'pdf') {
      if (queue.current.reading) return;
      if (pdfQueueActive(queue.current)) {
        h.showError(PDF_QUEUE_BUSY_ADD);
        return;
      }
      sendToQueue({ kind: 'start', items: [{ absolutePath: path, destParentRelative: h.currentFolder }] });
      return;
    }
    try {
      await offerTextFile(path, kind, null);
    } catch (e) {
      h.showError(messageOf(e));
    }
    // offerTextFile reads only the host ref.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [sendToQueue]);

  // Files dropped from the operating system, subscribed while a vault is open.
  const lastDragPoint = useRef<Point | null>(null);
  const scale = useRef(1);
  const readScale = async () => {
    try {
      const factor = await invoke<number>('plugin:window|scale_factor', { label: WINDOW_LABEL });
      if (typeof factor === 'number' && factor > 0) scale.current = factor;
    } catch {
      /* keep the last known factor */
    }
  };

  const handleDrop = async (paths: string[], at: Point | null) => {
    const root = vaultRef.current;
    if (!root) return;
    const h = hostRef.current;
    h.showError(null);
    h.showStatus(null);
    await readScale();
    const ratio = typeof window !== 'undefined' && window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
    const scaled = (p: Point | null, by: number) => (p ? { x: p.x / by, y: p.y / by } : null);
    const dest = dropDestination(h.sidebar.current, [lastDragPoint.current, scaled(at, scale.current), scaled(at, ratio), at]);
    const plan = planDrop(paths);
    if (plan.error) h.showError(plan.error);
    if (plan.stop) return;
    try {
      if (plan.markdown.length > 0) {
        const added = await invoke<string[]>('import_external_markdown_files', { vaultRoot: root, destParentRelative: dest, sourcePaths: plan.markdown });
        if (added.length === 0 && plan.pdf.length === 0) {
          h.showError(NO_MARKDOWN_IMPORTED);
          return;
        }
        if (added.length > 0) {
          void indexNoteEmbeddings(root, added).catch(() => undefined);
          h.showStatus(importedMarkdownStatus(added.length));
        }
      }
      if (plan.pdf.length > 0) {
        if (pdfQueueActive(queue.current)) {
          h.showError(PDF_QUEUE_BUSY_DROP);
          await h.refresh();
          return;
        }
        const items = plan.pdf.map((absolutePath) => ({ absolutePath, destParentRelative: dest }));
        // With a text file beside the PDFs, its dialog comes first and the queue starts when it closes.
        sendToQueue({ kind: 'start', items, afterDialogCloses: plan.text.length === 1 });
      }
      if (plan.text.length === 1) await offerTextFile(plan.text[0], 'plain-text', dest);
      await h.refresh();
    } catch (e) {
      h.showError(messageOf(e));
    }
  };
  const handleDropRef = useRef(handleDrop);
  handleDropRef.current = handleDrop;

  useEffect(() => {
    if (!vaultRoot || !isDesktopShell()) return;
    void readScale();
    type DragPayload = { paths?: string[]; position?: Point };
    const remember = (payload: DragPayload | null) => {
      const p = payload?.position;
      lastDragPoint.current = p ? { x: p.x / scale.current, y: p.y / scale.current } : null;
    };
    const subscriptions = [
      subscribeWindowEvent<DragPayload>('window://drag-enter', remember),
      subscribeWindowEvent<DragPayload>('window://drag-over', remember),
      subscribeWindowEvent<null>('window://drag-leave', () => (lastDragPoint.current = null)),
      subscribeWindowEvent<DragPayload>('window://drag-drop', (payload) => {
        void handleDropRef.current(payload?.paths ?? [], payload?.position ?? null).finally(() => (lastDragPoint.current = null));
      }),
    ];
    return () => {
      for (const s of subscriptions) void s.then((stop) => stop(), () => undefined);
    };
  }, [vaultRoot]);

  // Markdown files pasted on the window, outside any text field.
  useEffect(() => {
    if (!vaultRoot) return;
    const onPaste = (e: ClipboardEvent) => {
      const target = e.target as HTMLElement | null;
      if (target && (target.closest('input, textarea') || target.isContentEditable)) return;
      const files = [...(e.clipboardData?.files ?? [])].filter((f) => isMarkdownFileName(f.name));
      if (files.length === 0) return;
      e.preventDefault();
      const h = hostRef.current;
      h.showError(null);
      h.showStatus(null);
      const root = vaultRoot;
      const dest = h.currentFolder;
      void (async () => {
        try {
          const pasted = await Promise.all(files.map(async (f) => ({ fileName: f.name, content: await f.text() })));
          const added = await invoke<string[]>('import_pasted_markdown_files', { vaultRoot: root, destParentRelative: dest, files: pasted });
          if (added.length === 0) {
            h.showError(NO_MARKDOWN_PASTED);
            return;
          }
          h.showStatus(pastedMarkdownStatus(added.length));
          void indexNoteEmbeddings(root, added).catch(() => undefined);
          await h.refresh();
        } catch (err) {
          h.showError(messageOf(err));
        }
      })();
    };
    window.addEventListener('paste', onPaste);
    return () => window.removeEventListener('paste', onPaste);
  }, [vaultRoot]);

  const elements: ReactNode = (
    <>
      {menu ? (
        <TreeContextMenu
          x={menu.x}
          y={menu.y}
          hasEntry={menu.entry !== null}
          onClose={closeMenu}
          onCreateFolder={() => setNewFolder({ parent: menu.parent, name: 'New folder' })}
          onRename={() => menu.entry && setRename({ entry: menu.entry, name: menu.entry.name })}
          onDelete={() => menu.entry && askDelete(menu.entry)}
        />
      ) : null}
      {newFolder ? (
        <NewFolderDialog
          name={newFolder.name}
          onNameChange={(name) => setNewFolder({ ...newFolder, name })}
          onSubmit={() => void createFolder()}
          onClose={() => setNewFolder(null)}
        />
      ) : null}
      {rename ? (
        <RenameDialog
          name={rename.name}
          selectStem={rename.entry.entryType === 'markdown'}
          onNameChange={(name) => setRename({ ...rename, name })}
          onSubmit={() => void renameEntry()}
          onClose={() => setRename(null)}
        />
      ) : null}
      {deleting ? (
        <DeleteDialog refused={deleting.refused} text={deleting.text} onDelete={() => void deleteEntry()} onClose={() => setDeleting(null)} />
      ) : null}
      <PdfImportErrorDialog open={pdfError !== null} message={pdfError ?? ''} onClose={() => setPdfError(null)} />
    </>
  );

  const retitleOffer: ReactNode = offer ? (
    <RetitleOffer title={offer.title} busy={offerBusy} onUpdate={() => void updateTitle()} onDismiss={() => setOffer(null)} />
  ) : null;

  return {
    /** The menu, the dialogs and the PDF error dialog, drawn anywhere in the workspace. */
    elements,
    /** The retitle offer, drawn in the sidebar. */
    retitleOffer,
    openMenu,
    rowPointerDown,
    clickEndsDrag,
    draggedPath,
    dropTarget,
    addFile,
    queuePdfClassifiedImports,
    onClassifiedSaved,
    onClassifiedClosed,
    pdfReading: queue.current.reading,
  };
}

export type FilesOperations = ReturnType<typeof useFilesOperations>;
