// Embeds the note open in the Files workspace when the vault has no embedding for it yet. It
// follows the note's saved text, so typing never starts a model run and unsaved edits never
// reach the index; a note that failed is tried again when it is opened or saved again.
import { useEffect } from 'react';
import { callCommand } from '../../shell/callCommand';
import { isDesktopShell } from '../../shell/window/platform';
import { getNoteEmbeddingState, indexNoteEmbedding, normalizeNotePath, setNoteEmbeddingState } from './embeddingClient';
import { errorMessageText as errorText } from '../../shell/errorText';

export interface OpenNoteEmbeddingInput {
  vaultRoot: string | null;
  /** The open entry's vault-relative path, or null when none is open. */
  relativePath: string | null;
  loadError: string | null;
  /** The note's full text as last loaded or saved: front matter joined with the saved body. */
  savedFullText: string;
}

// Paths whose check is running, shared by every mounted trigger of the page.
const checking = new Set<string>();

export function isMarkdownPath(path: string): boolean {
  return /\.md$/i.test(path.trim());
}

/** One run of the trigger; returns its clean-up. Exported for the hook and its tests. */
export function startOpenNoteEmbedding({ vaultRoot, relativePath, loadError, savedFullText }: OpenNoteEmbeddingInput): () => void {
  if (!isDesktopShell() || !vaultRoot || !relativePath || loadError || !isMarkdownPath(relativePath)) return () => {};
  const key = normalizeNotePath(relativePath);
  const state = getNoteEmbeddingState(key)?.state;
  if (state === 'queued' || state === 'embedding' || state === 'indexed') return () => {};
  if (!savedFullText.trim() || checking.has(key)) return () => {};

  checking.add(key);
  let cleaned = false;
  void (async () => {
    try {
      const has = await callCommand('vault_document_has_embedding', { vaultRoot, relativePath });
      if (cleaned) return;
      if (has) setNoteEmbeddingState(relativePath, 'indexed');
      else await indexNoteEmbedding(vaultRoot, relativePath, savedFullText);
    } catch (e) {
      if (cleaned) return;
      if (getNoteEmbeddingState(key)?.state !== 'failed') setNoteEmbeddingState(relativePath, 'failed', errorText(e));
    } finally {
      if (!cleaned) checking.delete(key);
    }
  })();
  return () => {
    cleaned = true;
    checking.delete(key);
  };
}

export function useOpenNoteEmbedding(input: OpenNoteEmbeddingInput): void {
  const { vaultRoot, relativePath, loadError, savedFullText } = input;
  useEffect(() => startOpenNoteEmbedding({ vaultRoot, relativePath, loadError, savedFullText }), [vaultRoot, relativePath, loadError, savedFullText]);
}
