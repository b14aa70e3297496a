// Files dropped on the desktop window from the operating system, subscribed while a vault is open;
// they go to the tree folder under the drop.
import { useEffect, useRef, type RefObject } from 'react';
import { callCommand } from '../../shell/callCommand';
import { errorMessageText } from '../../shell/errorText';
import { isDesktopShell } from '../../shell/window/platform';
import { windowScaleFactor } from '../../shell/hostCalls';
import { subscribeWindowEvent } from '../../shell/window/windowApi';
import { indexNoteEmbeddings } from '../embeddings/indexNoteEmbeddings';
import { dropDestination, type Point } from './dropTarget';
import { NO_MARKDOWN_IMPORTED, PDF_QUEUE_BUSY_DROP, importedMarkdownStatus, planDrop } from './importPlans';
import { offerTextFile } from './offerTextFile';
import { pdfQueueActive } from './pdfQueue';
import type { PdfQueueInlet } from './usePdfQueue';
import type { FilesOperationsHost } from './operationsHost';

export function useDesktopFileDrop(hostRef: RefObject<FilesOperationsHost>, vaultRoot: string | null, pdf: PdfQueueInlet) {
  const { queue, sendToQueue } = pdf;
  const vaultRef = useRef(vaultRoot);
  vaultRef.current = vaultRoot;
  const lastDragPoint = useRef<Point | null>(null);
  const scale = useRef(1);
  const readScale = async () => {
    try {
      const factor = await windowScaleFactor();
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
        const added = await callCommand<'import_external_markdown_files', string[]>('import_external_markdown_files', {
          vaultRoot: root,
          destParentRelative: dest,
          sourcePaths: plan.markdown,
        });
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
      if (plan.text.length === 1) await offerTextFile(h, plan.text[0], 'plain-text', dest);
      await h.refresh();
    } catch (e) {
      h.showError(errorMessageText(e));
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
      for (const s of subscriptions)
        void s.then(
          (stop) => stop(),
          () => undefined,
        );
    };
  }, [vaultRoot]);
}
