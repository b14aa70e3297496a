// Markdown files pasted on the window, outside any text field, become notes in the selection's folder.
import { useEffect, type RefObject } from 'react';
import { errorMessageText } from '../../shell/errorText';
import { indexNoteEmbeddings } from '../embeddings/indexNoteEmbeddings';
import { isMarkdownFileName, NO_MARKDOWN_PASTED, pastedMarkdownStatus } from './importPlans';
import { importNoteFiles } from './importNoteFiles';
import type { FilesOperationsHost } from './operationsHost';

export function usePastedNoteFiles(hostRef: RefObject<FilesOperationsHost>, vaultRoot: string | null) {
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
          const added = await importNoteFiles(root, dest, files);
          if (added.length === 0) {
            h.showError(NO_MARKDOWN_PASTED);
            return;
          }
          h.showStatus(pastedMarkdownStatus(added.length));
          void indexNoteEmbeddings(root, added).catch(() => undefined);
          await h.refresh();
        } catch (err) {
          h.showError(errorMessageText(err));
        }
      })();
    };
    window.addEventListener('paste', onPaste);
    return () => window.removeEventListener('paste', onPaste);
  }, [vaultRoot, hostRef]);
}
