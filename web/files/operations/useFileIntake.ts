// Files brought into the vault: "Add file…" (Markdown and text files through the classified save,
// PDFs through the queue), files dropped on the window from the operating system, and Markdown
// files pasted on the window outside any text field.
import type { RefObject } from 'react';
import type { PdfQueueEvent, PdfQueueState } from './pdfQueue';
import type { FilesOperationsHost } from './operationsHost';
import { useAddFile } from './useAddFile';
import { useDesktopFileDrop } from './useDesktopFileDrop';
import { useTabFileDrop } from './useTabFileDrop';
import { usePastedNoteFiles } from './usePastedNoteFiles';

export function useFileIntake(
  hostRef: RefObject<FilesOperationsHost>,
  vaultRoot: string | null,
  queue: RefObject<PdfQueueState>,
  sendToQueue: (event: PdfQueueEvent) => void,
) {
  const pdf = { queue, sendToQueue };
  const addFile = useAddFile(hostRef, vaultRoot, pdf);
  useDesktopFileDrop(hostRef, vaultRoot, pdf);
  useTabFileDrop(hostRef, vaultRoot, pdf);
  usePastedNoteFiles(hostRef, vaultRoot);
  return { addFile };
}
