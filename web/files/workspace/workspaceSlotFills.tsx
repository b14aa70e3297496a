// What fills the Files workspace's slots: the note preview, the two note dialogs and the file
// operations, each adapted from the props the workspace hands its slots.
import { useMemo, useRef } from 'react';
import { SaveClassifiedNoteDialog } from '../dialogs/SaveClassifiedNoteDialog';
import { NoteDetailsDialog } from '../dialogs/NoteDetailsDialog';
import { useFilesOperations } from '../operations/useFilesOperations';
import { LazyMarkdownPreview } from '../preview/LazyMarkdownPreview';
import { splitFrontMatter } from '../notes/noteText';
import type { NotePreviewProps } from '../editor/NoteEditorPane';
import type { ClassifiedSaveSlotProps, FileOperations, FileOperationsContext, NoteDetailsSlotProps } from './workspaceSlots';

export function renderNotePreviewFill(props: NotePreviewProps) {
  return (
    <LazyMarkdownPreview
      markdown={props.markdown}
      vaultRoot={props.vaultRoot}
      fileRelativePath={props.fileRelativePath}
      pdfExportFileStem={props.pdfExportFileStem}
      onPdfExportDone={props.onPdfExportDone}
    />
  );
}

export function ClassifiedSaveSlotFill(props: ClassifiedSaveSlotProps) {
  return <SaveClassifiedNoteDialog {...props} formSessionKey={props.formKey} />;
}

export function NoteDetailsSlotFill({ fullText, savedFullText, ...props }: NoteDetailsSlotProps) {
  return (
    <NoteDetailsDialog
      {...props}
      markdownContent={fullText}
      unsavedEdits={savedFullText !== undefined && splitFrontMatter(fullText).body !== splitFrontMatter(savedFullText).body}
    />
  );
}

export function useFileOperationsFill(context: FileOperationsContext): FileOperations {
  const ctx = useRef(context);
  ctx.current = context;
  // The sidebar is found by its landmark: rows and the tree area inside it carry their drop targets.
  const sidebar = useMemo(() => ({ get current() { return document.querySelector<HTMLElement>('aside.qv-sidebar'); } }), []);
  const selected = context.selectedEntry;
  const ops = useFilesOperations({
    vaultRoot: context.vaultRoot || null,
    entries: context.entries,
    currentFolder: context.currentFolder,
    selected,
    setSelected: (entry) => ctx.current.setSelectedEntry?.(entry),
    openNotePath: selected?.entryType === 'markdown' ? selected.relativePath : null,
    openNoteText: () => ctx.current.openNoteText?.() ?? '',
    openNoteDirty: () => ctx.current.openNoteDirty?.() ?? false,
    moveOpenNote: () => undefined,
    reloadOpenNote: async () => ctx.current.reloadOpenNote?.(),
    updateExpanded: (update) => ctx.current.updateExpanded?.(update),
    expandAncestors: (path) => ctx.current.expandFolders(path.includes('/') ? [path.slice(0, path.lastIndexOf('/'))] : []),
    showError: (m) => ctx.current.setError(m),
    showStatus: (m) => ctx.current.setStatus(m),
    refresh: () => ctx.current.refresh(),
    openClassifiedSave: (r) =>
      ctx.current.openClassifiedSave({ body: r.body, title: r.title, docType: r.docType }, r.destinationOverride ?? undefined),
    clearClassifiedSave: () => ctx.current.closeClassifiedSave?.(),
    sidebar,
  });
  return {
    addFile: () => void ops.addFile(),
    pdfChecking: ops.pdfReading,
    dragState: { draggingPath: ops.draggedPath, dropTarget: ops.draggedPath ? ops.dropTarget : null },
    onRowPointerDown: (entry, event) => ops.rowPointerDown(event, entry),
    consumeDragClick: ops.clickEndsDrag,
    onRowContextMenu: (entry, _parent, event) => ops.openMenu(event, entry),
    onBackgroundContextMenu: (event) => ops.openMenu(event, null),
    titleUpdateOffer: ops.retitleOffer,
    overlays: ops.elements,
    afterClassifiedSaved: ops.onClassifiedSaved,
    afterClassifiedSaveClosed: ops.onClassifiedClosed,
    queuePdfClassifiedImports: ops.queuePdfClassifiedImports,
  };
}
