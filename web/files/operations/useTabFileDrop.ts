// Files dropped on a browser tab arrive as their bytes, without a path: Markdown files import
// by their content under the same rules as a drop on the desktop window, a text file opens the
// classified save with its content, and PDFs join the PDF queue with their bytes, which the host
// reads as it reads a chosen one. Without this the browser would leave the page to show the file.
import { useEffect, type RefObject } from 'react';
import { errorMessageText } from '../../shell/errorText';
import { dialogsShowInPage } from '../../shell/hostDialogs/hostDialogs';
import { indexNoteEmbeddings } from '../embeddings/indexNoteEmbeddings';
import { dropDestination } from './dropTarget';
import {
  DROPPED_PDF_SIZE_LIMIT_BYTES,
  IMPORT_SIZE_LIMIT_BYTES,
  PDF_QUEUE_BUSY_DROP,
  droppedPdfTooLargeMessage,
  importTooLargeMessage,
  NO_MARKDOWN_IMPORTED,
  importedMarkdownStatus,
  planDrop,
  textImportTitle,
} from './importPlans';
import { importNoteFiles } from './importNoteFiles';
import { pdfQueueActive } from './pdfQueue';
import type { PdfQueueInlet } from './usePdfQueue';
import type { FilesOperationsHost } from './operationsHost';

/** A dropped text file opens the classified save with its content, read as UTF-8 as the host reads one. */
async function offerDroppedText(h: FilesOperationsHost, file: File, dest: string): Promise<void> {
  try {
    const body = new TextDecoder('utf-8', { fatal: true }).decode(await file.arrayBuffer());
    h.openClassifiedSave({ body, title: textImportTitle(file.name), docType: 'note', destinationOverride: dest });
  } catch (err) {
    h.showError(err instanceof TypeError ? 'stream did not contain valid UTF-8' : errorMessageText(err));
  }
}

export function useTabFileDrop(hostRef: RefObject<FilesOperationsHost>, vaultRoot: string | null, pdf: PdfQueueInlet) {
  const { queue, sendToQueue } = pdf;
  useEffect(() => {
    if (!vaultRoot) return;
    let stopped = false;
    let stop: (() => void) | undefined;
    const carriesFiles = (e: DragEvent) => e.dataTransfer?.types.includes('Files') === true;
    const onDragOver = (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
    };
    const onDrop = (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      // Taken before the tree's own handlers, which move entries and know nothing of files.
      e.preventDefault();
      e.stopPropagation();
      const files = [...(e.dataTransfer?.files ?? [])];
      const h = hostRef.current;
      h.showError(null);
      h.showStatus(null);
      const plan = planDrop(files.map((f) => f.name));
      if (plan.error) h.showError(plan.error);
      if (plan.stop) return;
      const markdown = files.filter((f) => plan.markdown.includes(f.name));
      const text = files.find((f) => plan.text.includes(f.name));
      const pdfs = files.filter((f) => plan.pdf.includes(f.name));
      const tooLarge = [...markdown, ...(text ? [text] : [])].find((f) => f.size > IMPORT_SIZE_LIMIT_BYTES);
      if (tooLarge) return h.showError(importTooLargeMessage(tooLarge.name));
      const pdfTooLarge = pdfs.find((f) => f.size > DROPPED_PDF_SIZE_LIMIT_BYTES);
      if (pdfTooLarge) return h.showError(droppedPdfTooLargeMessage(pdfTooLarge.name));
      const root = vaultRoot;
      const dest = dropDestination(h.sidebar.current, [{ x: e.clientX, y: e.clientY }]);
      if (pdfs.length > 0) {
        if (pdfQueueActive(queue.current)) h.showError(PDF_QUEUE_BUSY_DROP);
        else {
          const items = pdfs.map((file) => ({ absolutePath: file.name, destParentRelative: dest, file }));
          // With a text file beside the PDFs, its dialog comes first and the queue starts when it closes.
          sendToQueue({ kind: 'start', items, afterDialogCloses: text !== undefined });
        }
      }
      if (text) void offerDroppedText(h, text, dest);
      if (markdown.length === 0) return;
      void (async () => {
        try {
          const added = await importNoteFiles(root, dest, markdown);
          if (added.length === 0) return h.showError(NO_MARKDOWN_IMPORTED);
          void indexNoteEmbeddings(root, added).catch(() => undefined);
          h.showStatus(importedMarkdownStatus(added.length));
          await h.refresh();
        } catch (err) {
          h.showError(errorMessageText(err));
        }
      })();
    };
    void dialogsShowInPage().then((tab) => {
      if (!tab || stopped) return;
      window.addEventListener('dragover', onDragOver, true);
      window.addEventListener('drop', onDrop, true);
      stop = () => {
        window.removeEventListener('dragover', onDragOver, true);
        window.removeEventListener('drop', onDrop, true);
      };
    });
    return () => {
      stopped = true;
      stop?.();
    };
    // The host ref is read when a drop comes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [vaultRoot]);
}
