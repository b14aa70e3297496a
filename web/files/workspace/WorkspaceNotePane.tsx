// The viewer side of the Files workspace: the lost-vault and over-long notices above the open
// note's pane, whose preview follows links to other notes and folders of the vault.
import { useCallback, useRef } from 'react';
import { NoteEditorPane, type NotePreviewProps } from '../editor/NoteEditorPane';
import { LazyMarkdownPreview } from '../preview/LazyMarkdownPreview';
import { vaultLinkEntry, vaultLinkPath } from '../preview/vaultLinks';
import type { VaultEntry } from '../vault/vaultTypes';
import { OverLongNoteNotice } from './OverLongNote';
import { useLostVaultNotice } from './useLostVault';
import type { useOpenNote } from './useOpenNote';
import { useOverLongNote } from './useOverLongNote';

export interface WorkspaceNotePaneProps {
  vaultRoot: string;
  entries: VaultEntry[];
  opened: ReturnType<typeof useOpenNote>;
  /** The folder of the open vault when it has gone from the disk. */
  lostVaultRoot: string | null;
  closeLostVault(): Promise<unknown>;
  relist(): Promise<unknown>;
  showFileDiagnostics: boolean;
  onEditDetails(): void;
  setErrorText(message: string | null): void;
  setStatusText(message: string | null): void;
  /** Shows a folder in the tree (opened, its row focused) without leaving the open note. */
  showFolderInTree(folder: string): void;
}

// A link that names a note (or a folder) by a path with no other file's extension: when nothing is
// listed there, the note it meant is missing. Links to other files stay inert, as the listing
// holds only notes and folders.
const MEANS_NOTE_OR_FOLDER = /(\.md|\/|(^|\/)[^./]+)$/i;

export function WorkspaceNotePane(props: WorkspaceNotePaneProps) {
  const { opened, setErrorText, setStatusText } = props;
  const { selected, note, setNote, selectEntry } = opened;
  const { vaultRoot, relist } = props;
  const lostNotice = useLostVaultNotice({
    lostVaultRoot: props.lostVaultRoot,
    closeLostVault: props.closeLostVault,
    selected,
    note,
    hasUnsavedEdits: opened.hasUnsavedEdits,
    openNoteText: opened.openNoteText,
    relist,
    setErrorText,
    setStatusText,
  });
  const { overLong, splitting, splitOverLongNote } = useOverLongNote({
    vaultRoot,
    selected,
    note,
    relist,
    openAfterOperation: opened.openAfterOperation,
    setErrorText,
    setStatusText,
  });

  // A link in the preview to another note opens it as a click in the tree would, unsaved-changes
  // question included; a link to a folder shows the folder in the tree and keeps the note open; a
  // link to a note that is not there says so.
  const followLink = useRef<(notePath: string, href: string) => boolean>(() => false);
  followLink.current = (notePath, href) => {
    const entry = vaultLinkEntry(props.entries, notePath, href);
    if (entry?.entryType === 'directory') {
      props.showFolderInTree(entry.relativePath);
      return true;
    }
    if (entry) {
      void selectEntry(entry, true);
      return true;
    }
    const path = vaultLinkPath(notePath, href);
    if (path === null || !MEANS_NOTE_OR_FOLDER.test(href.trim().split(/[?#]/, 1)[0])) return false;
    setErrorText(`"${path}" was not found in the vault.`);
    return true;
  };
  const renderNotePreview = useCallback(
    (p: NotePreviewProps) => (
      <LazyMarkdownPreview
        markdown={p.markdown}
        vaultRoot={p.vaultRoot}
        fileRelativePath={p.fileRelativePath}
        pdfExportFileStem={p.pdfExportFileStem}
        onPdfExportDone={p.onPdfExportDone}
        onLocalLink={(href) => followLink.current(p.fileRelativePath, href)}
      />
    ),
    [],
  );

  return (
    <div className="qv-files-main">
      {lostNotice}
      {overLong ? <OverLongNoteNotice busy={splitting} onSplit={() => void splitOverLongNote()} /> : null}
      <NoteEditorPane
        readOnly={overLong}
        vaultRoot={vaultRoot}
        selectedEntry={selected}
        frontMatterYaml={note.frontMatterYaml}
        editorText={note.editorText}
        savedBody={note.savedBody}
        loadError={note.loadError}
        viewerMode={opened.viewerMode}
        onViewerModeChange={opened.pickViewerMode}
        onEditorTextChange={(text) => setNote((n) => ({ ...n, editorText: text }))}
        showFileDiagnostics={props.showFileDiagnostics}
        saving={opened.saving}
        onSave={() => void opened.save()}
        searchSwitchBusy={opened.searchBusy}
        onSetSearchable={(v) => void opened.setSearchable(v)}
        onEditDetails={props.onEditDetails}
        renderPreview={renderNotePreview}
        onPdfExportDone={(result) => {
          if (result.ok) {
            setErrorText(null);
            setStatusText('File downloaded successfully.');
          } else if (result.reason === 'error') setErrorText(result.detail);
        }}
      />
    </div>
  );
}
