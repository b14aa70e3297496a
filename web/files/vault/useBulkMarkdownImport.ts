// The bulk Markdown import: the top-level Markdown files of a folder the user picks, copied into
// the vault root after one question.
import { useCallback, useRef } from 'react';
import { indexNoteEmbeddings } from '../embeddings/indexNoteEmbeddings';
import type { VaultRun } from './vaultRun';
import type { WatchFolderCandidate } from '../../shell/commands';

export type { WatchFolderCandidate };

export const BULK_IMPORT_TITLE = 'Bulk Markdown import';

export function bulkImportQuestion(count: number): string {
  return (
    `Import ${count} Markdown ${count === 1 ? 'file' : 'files'} from the top level of this folder into the vault root?\n\n` +
    'Files are copied as-is at import time (no bulk category/tags). Later you can use Edit details\u2026 or classified save workflows per file.'
  );
}

/** The top-level Markdown files of a watch-folder listing, as trimmed absolute paths without repeats. */
export function bulkImportPaths(candidates: readonly WatchFolderCandidate[]): string[] {
  const seen = new Set<string>();
  for (const c of candidates) {
    if ((c.kind ?? 'markdown') === 'pdf') continue;
    if (!c.fileName.toLowerCase().endsWith('.md')) continue;
    const path = c.absolutePath.trim();
    if (path !== '') seen.add(path);
  }
  return [...seen];
}

/** The import as the vault state offers it: the number of notes imported, 0 when cancelled or nothing to import. */
export function useBulkMarkdownImport(saveFolderRoot: string | null, run: VaultRun, refreshFiles: () => Promise<void>) {
  const rootRef = useRef(saveFolderRoot);
  rootRef.current = saveFolderRoot;

  return useCallback(async () => {
    const root = rootRef.current;
    if (!root) return 0;
    const folder = await run<string | null>('pick_vault_folder');
    if (!folder || folder.trim() === '') return 0;
    const candidates = await run<WatchFolderCandidate[]>('list_watch_folder_markdown_candidates', {
      watchFolder: folder.trim(),
    });
    const paths = bulkImportPaths(Array.isArray(candidates) ? candidates : []);
    if (paths.length === 0) return 0;
    const answer = await run<string>('plugin:dialog|message', {
      message: bulkImportQuestion(paths.length),
      title: BULK_IMPORT_TITLE,
      kind: 'info',
      buttons: { custom: ['Import', 'Cancel'] },
    });
    if (answer !== 'Import') return 0;
    let written: string[];
    try {
      written = await run<string[]>('import_external_markdown_files', {
        vaultRoot: root,
        destParentRelative: '',
        sourcePaths: paths,
      });
    } finally {
      // A write that failed part-way may still have brought notes in: the tree shows them, and
      // the catch-up after the listing embeds them.
      await refreshFiles();
    }
    const list = Array.isArray(written) ? written : [];
    if (list.length > 0) void indexNoteEmbeddings(root, list).catch(() => undefined);
    return list.length;
  }, [run, refreshFiles]);
}
