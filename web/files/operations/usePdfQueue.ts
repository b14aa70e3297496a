// The queue of PDFs to import: each is read for its text, then offered in the classified-save
// dialog one at a time; a failed read shows its own dialog. A vault change ends the queue.
import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import { bytesToBase64 } from '../../shell/base64';
import { callCommand } from '../../shell/callCommand';
import { errorMessageText } from '../../shell/errorText';
import { pdfTextToMarkdown, pdfTitleFromPath } from '../intake/noteIntake';
import { emptyPdfQueue, pdfQueueActive, pdfQueueReduce, type PdfQueueEvent, type PdfQueueItem, type PdfQueueState } from './pdfQueue';
import type { FilesOperationsHost } from './operationsHost';

/** The queue as the imports that feed it see it: where it stands, and the way events go in. */
export interface PdfQueueInlet {
  queue: RefObject<PdfQueueState>;
  sendToQueue(event: PdfQueueEvent): void;
}

export function usePdfQueue(hostRef: RefObject<FilesOperationsHost>, vaultRoot: string | null) {
  const [pdfError, setPdfError] = useState<string | null>(null);

  // The queue's state lives in a ref so that effects see the latest, and a counter re-renders the
  // workspace when it changes.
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
      const text = item.file
        ? await callCommand('extract_pdf_plain_text_from_bytes', { pdfBase64: bytesToBase64(new Uint8Array(await item.file.arrayBuffer())) })
        : await callCommand('extract_pdf_plain_text_from_path', { absolutePath: item.absolutePath });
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
  }, [vaultRoot, sendToQueue, hostRef]);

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
    [sendToQueue, hostRef],
  );

  return { queue, sendToQueue, pdfError, setPdfError, onClassifiedSaved, onClassifiedClosed, queuePdfClassifiedImports };
}
