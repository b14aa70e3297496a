// The two search commands as the Files search, quick open and the chat's file picker call them.
import { invoke } from '../shell/ipc';
import type { SearchHit } from './searchRanking';

export type EmbedText = (text: string) => Promise<number[] | null>;
export type CommandCall = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;

export const MEANING_SEARCH_NOT_READY =
  'Could not run meaning-based search (embedding model not ready). Open Settings \u2192 File Settings, wait for the model, then index missing notes.';

export async function searchByKeywordFrequency(
  vaultRoot: string,
  query: string,
  limit = 24,
  call: CommandCall = invoke,
): Promise<SearchHit[]> {
  const trimmed = query.trim();
  if (trimmed === '') return [];
  return (await call('search_vault_by_keyword_frequency', { vaultRoot, query: trimmed, limit })) as SearchHit[];
}

export async function searchByEmbedding(
  vaultRoot: string,
  query: string,
  limit = 40,
  embedText: EmbedText,
  call: CommandCall = invoke,
): Promise<SearchHit[]> {
  const embedding = await embedText(query);
  if (!embedding || embedding.length === 0) throw new Error(MEANING_SEARCH_NOT_READY);
  return (await call('search_vault_by_embedding', {
    vaultRoot,
    queryEmbeddingJson: JSON.stringify(embedding),
    limit,
  })) as SearchHit[];
}

/** Raised to the caller whose query was replaced by a newer one before it was posted. */
export class SupersededQuery extends Error {
  constructor() {
    super('A newer search replaced this one.');
    this.name = 'SupersededQuery';
  }
}

/**
 * Keeps at most one query waiting behind the one being embedded: typing fast would otherwise queue
 * an embedding per keystroke in the worker, and the last answer would come long after the typing
 * stopped. A waiting query that a newer one replaces is never posted; its caller gets
 * `SupersededQuery`.
 */
export function latestQueryEmbedder(embedText: EmbedText): EmbedText {
  let running = false;
  let waiting: { text: string; resolve(v: number[] | null): void; reject(e: unknown): void } | null = null;
  const run = (text: string, resolve: (v: number[] | null) => void, reject: (e: unknown) => void) => {
    running = true;
    embedText(text)
      .then(resolve, reject)
      .finally(() => {
        running = false;
        const next = waiting;
        waiting = null;
        if (next) run(next.text, next.resolve, next.reject);
      });
  };
  return (text) =>
    new Promise<number[] | null>((resolve, reject) => {
      if (!running) {
        run(text, resolve, reject);
        return;
      }
      waiting?.reject(new SupersededQuery());
      waiting = { text, resolve, reject };
    });
}
