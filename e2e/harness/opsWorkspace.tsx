// A small Files workspace for the browser tests of the tree operations and imports: a flat tree
// of the vault listing, one open note in a text area, the two message lines, and the real
// operations hook and note dialogs wired the way the workspace wires them.
import { useCallback, useEffect, useRef, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { invoke } from '../../web/shell/ipc';
import { VaultIntakeDialogProvider } from '../../web/files/intake/VaultIntakeDialogProvider';
import { SaveClassifiedNoteDialog } from '../../web/files/dialogs/SaveClassifiedNoteDialog';
import { NoteDetailsDialog } from '../../web/files/dialogs/NoteDetailsDialog';
import { useFilesOperations } from '../../web/files/operations/useFilesOperations';
import type { ClassifiedSaveRequest } from '../../web/files/operations/operationsHost';
import { parentOf } from '../../web/files/operations/vaultPaths';
import { withAncestorsExpanded, currentFolderOf } from '../../web/files/sidebar/fileTree';
import type { VaultEntry } from '../../web/files/vault/vaultTypes';

interface OpenNote {
  path: string;
  text: string;
  saved: string;
}

function Workspace({ initialVault }: { initialVault: string }) {
  const [vaultRoot, setVaultRoot] = useState(initialVault);
  const [entries, setEntries] = useState<VaultEntry[]>([]);
  const [selected, setSelected] = useState<VaultEntry | null>(null);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [note, setNote] = useState<OpenNote | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const [request, setRequest] = useState<(ClassifiedSaveRequest & { session: number }) | null>(null);
  const [details, setDetails] = useState(false);
  const sidebar = useRef<HTMLDivElement>(null);
  const noteRef = useRef(note);
  noteRef.current = note;
  const session = useRef(0);

  const refresh = useCallback(async () => {
    setEntries(await invoke<VaultEntry[]>('list_vault_entries', { vaultRoot }));
  }, [vaultRoot]);
  useEffect(() => {
    void refresh();
    setNote(null);
    setSelected(null);
  }, [refresh]);
  (window as unknown as { __opsWorkspace: unknown }).__opsWorkspace = { setVaultRoot, expanded: [...expanded] };

  const openNote = async (path: string) => {
    const text = await invoke<string>('read_vault_markdown_file', { vaultRoot, relativePath: path });
    setNote({ path, text, saved: text });
  };
  const currentFolder = currentFolderOf(selected);

  const ops = useFilesOperations({
    vaultRoot,
    entries,
    currentFolder,
    selected,
    setSelected,
    openNotePath: note?.path ?? null,
    openNoteText: () => noteRef.current?.text ?? '',
    openNoteDirty: () => !!noteRef.current && noteRef.current.text !== noteRef.current.saved,
    moveOpenNote: (path) => setNote((n) => (n ? { ...n, path } : n)),
    reloadOpenNote: async () => {
      if (noteRef.current) await openNote(noteRef.current.path);
    },
    updateExpanded: (update) => setExpanded((e) => update(e)),
    expandAncestors: (path) => setExpanded((e) => withAncestorsExpanded(e, [path])),
    showError: setError,
    showStatus: setStatus,
    refresh,
    openClassifiedSave: (r) => setRequest({ ...r, session: ++session.current }),
    clearClassifiedSave: () => setRequest(null),
    sidebar,
  });

  const save = async () => {
    if (!note) return;
    await invoke('write_vault_markdown_file', { vaultRoot, relativePath: note.path, content: note.text });
    setNote({ ...note, saved: note.text });
    setStatus('Saved.');
    await refresh();
  };

  return (
    <div className="ops-workspace" style={{ display: 'flex', gap: 12, padding: 8, background: '#fff', color: '#000' }}>
      <aside ref={sidebar} className="ops-sidebar" style={{ width: 260 }}>
        <button type="button" onClick={() => void ops.addFile()}>
          Add file…
        </button>
        {ops.retitleOffer}
        <div
          className="ops-tree"
          data-drop-target="__root__"
          style={{ minHeight: 320, paddingBottom: 40 }}
          onContextMenu={(e) => ops.openMenu(e, null)}
        >
          {entries.map((entry) => (
            <div
              key={entry.relativePath}
              role="treeitem"
              aria-selected={selected?.relativePath === entry.relativePath}
              data-path={entry.relativePath}
              data-drop-target={entry.entryType === 'directory' ? entry.relativePath : parentOf(entry.relativePath)}
              className={[
                ops.draggedPath === entry.relativePath ? 'qv-tree-row-dragging' : '',
                ops.dropTarget === entry.relativePath ? 'qv-tree-drop-target' : '',
              ].join(' ')}
              style={{ padding: '4px 6px', paddingLeft: 6 + 14 * entry.relativePath.split('/').length, userSelect: 'none' }}
              onContextMenu={(e) => ops.openMenu(e, entry)}
              onPointerDown={(e) => ops.rowPointerDown(e, entry)}
              onClick={() => {
                if (ops.clickEndsDrag()) return;
                setSelected(entry);
                if (entry.entryType === 'markdown') void openNote(entry.relativePath);
              }}
            >
              {entry.name}
            </div>
          ))}
        </div>
      </aside>
      <main style={{ flex: 1 }}>
        {note ? (
          <>
            <p className="ops-open-path">{note.path}</p>
            <textarea
              aria-label="Note text"
              value={note.text}
              onChange={(e) => setNote({ ...note, text: e.target.value })}
              style={{ width: '100%', height: 160 }}
            />
            <button type="button" onClick={() => void save()}>
              Save note
            </button>
            <button type="button" onClick={() => setDetails(true)}>
              File details
            </button>
          </>
        ) : null}
        <p className="ops-error" role="alert">
          {error ?? ''}
        </p>
        <p className="ops-status">{status ?? ''}</p>
      </main>
      {ops.elements}
      <SaveClassifiedNoteDialog
        open={request !== null}
        onClose={() => {
          setRequest(null);
          ops.onClassifiedClosed();
        }}
        vaultRoot={vaultRoot}
        defaultParentRelative={request?.destinationOverride ?? currentFolder}
        initialBody={request?.body ?? ''}
        initialTitle={request?.title}
        initialDocType={request?.docType}
        formSessionKey={request?.session ?? 0}
        onSaved={(path) => {
          setStatus(`Saved classified note "${path}".`);
          ops.onClassifiedSaved();
          void refresh();
        }}
        vaultTaxonomy={[]}
      />
      {note ? (
        <NoteDetailsDialog
          open={details}
          onClose={() => setDetails(false)}
          vaultRoot={vaultRoot}
          relativePath={note.path}
          markdownContent={note.text}
          unsavedEdits={note.text !== note.saved}
          onApplied={(path) => {
            setStatus('File details saved.');
            void openNote(path);
            void refresh();
          }}
          vaultTaxonomy={[]}
        />
      ) : null}
    </div>
  );
}

let root: Root | undefined;
(window as unknown as { __mountOpsWorkspace: unknown }).__mountOpsWorkspace = (vaultRoot: string) => {
  let box = document.getElementById('ops-box');
  if (!box) {
    box = document.createElement('div');
    box.id = 'ops-box';
    box.style.cssText = 'position:fixed;inset:0;z-index:99999;background:#fff;overflow:auto';
    document.body.append(box);
  }
  root?.unmount();
  root = createRoot(box);
  root.render(
    <VaultIntakeDialogProvider>
      <Workspace initialVault={vaultRoot} />
    </VaultIntakeDialogProvider>,
  );
};
