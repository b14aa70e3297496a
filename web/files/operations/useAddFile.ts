// "Add file…": one file the user picks; Markdown and text files go through the classified save,
// PDFs through the queue.
import { useCallback, useRef, type RefObject } from 'react';
import { errorMessageText } from '../../shell/errorText';
import { isDesktopShell } from '../../shell/window/platform';
import { askOpenPath } from '../../shell/hostCalls';
import { importDialogExtensions, importDialogFilterName, importKindForPath, importRefusalMessage } from '../intake/noteIntake';
import { PDF_QUEUE_BUSY_ADD } from './importPlans';
import { offerTextFile } from './offerTextFile';
import { pdfQueueActive } from './pdfQueue';
import type { PdfQueueInlet } from './usePdfQueue';
import type { FilesOperationsHost } from './operationsHost';

export function useAddFile(hostRef: RefObject<FilesOperationsHost>, vaultRoot: string | null, pdf: PdfQueueInlet) {
  const { queue, sendToQueue } = pdf;
  const vaultRef = useRef(vaultRoot);
  vaultRef.current = vaultRoot;

  return useCallback(async () => {
    const root = vaultRef.current;
    if (!root || !isDesktopShell()) return;
    const h = hostRef.current;
    let picked: string | null;
    try {
      picked = await askOpenPath({
        title: 'Choose a note file to import',
        multiple: false,
        directory: false,
        filters: [{ name: importDialogFilterName, extensions: [...importDialogExtensions] }],
      });
    } catch (e) {
      h.showError(errorMessageText(e));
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
      await offerTextFile(h, path, kind, null);
    } catch (e) {
      h.showError(errorMessageText(e));
    }
  }, [hostRef, queue, sendToQueue]);
}
