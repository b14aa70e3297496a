// Everything in the Files workspace that changes the vault's files from the tree or brings files
// in: the context menu and its dialogs, the retitle offer, drag-move, "Add file…", files dropped
// on the window, pasted Markdown files and the PDF queue. The workspace keeps its own state and
// hands this hook what it needs; the hook gives back handlers for the tree and the elements to draw.
import { useRef, type ReactNode } from 'react';
import { PdfImportErrorDialog } from '../intake/IntakeDialogs';
import type { FilesOperationsHost } from './operationsHost';
import { useFileIntake } from './useFileIntake';
import { usePdfQueue } from './usePdfQueue';
import { useTreeDragMove } from './useTreeDragMove';
import { useTreeEdits } from './useTreeEdits';

export function useFilesOperations(host: FilesOperationsHost) {
  const hostRef = useRef(host);
  hostRef.current = host;
  const vaultRoot = host.vaultRoot;

  const pdf = usePdfQueue(hostRef, vaultRoot);
  const edits = useTreeEdits(hostRef, vaultRoot, host.openNotePath);
  const drag = useTreeDragMove(hostRef, vaultRoot);
  const { addFile } = useFileIntake(hostRef, vaultRoot, pdf.queue, pdf.sendToQueue);

  const elements: ReactNode = (
    <>
      {edits.menuAndDialogs}
      <PdfImportErrorDialog open={pdf.pdfError !== null} message={pdf.pdfError ?? ''} onClose={() => pdf.setPdfError(null)} />
    </>
  );

  return {
    /** The menu, the dialogs and the PDF error dialog, drawn anywhere in the workspace. */
    elements,
    /** The retitle offer, drawn in the sidebar. */
    retitleOffer: edits.retitleOffer,
    openMenu: edits.openMenu,
    keyCommand: edits.keyCommand,
    rowPointerDown: drag.rowPointerDown,
    clickEndsDrag: drag.clickEndsDrag,
    draggedPath: drag.draggedPath,
    dropTarget: drag.dropTarget,
    addFile,
    queuePdfClassifiedImports: pdf.queuePdfClassifiedImports,
    onClassifiedSaved: pdf.onClassifiedSaved,
    onClassifiedClosed: pdf.onClassifiedClosed,
    pdfReading: pdf.queue.current.reading,
  };
}

export type FilesOperations = ReturnType<typeof useFilesOperations>;
