// The File Settings page's upkeep of the embeddings index: which notes still lack a vector, and
// the actions that fill them or refresh the search text. The Settings dialog holds this state so
// that it outlives switching between its pages.
import { useCallback, useEffect, useState } from 'react';
import { callCommand } from '../../shell/callCommand';
import { indexMissingEmbeddings } from './embeddingCatchUp';
import { errorMessageText } from '../../shell/errorText';
import type { ShowToast } from '../../shell/toastTone';

export const MISSING_EMBEDDINGS_LIMIT = 5000;

export interface EmbeddingsMaintenance {
  missing: string[];
  checking: boolean;
  indexing: boolean;
  refreshing: boolean;
  error: string | null;
  recheck(): Promise<void>;
  indexMissing(): Promise<void>;
  refreshSearchText(): Promise<void>;
}

export function uniqueTrimmedPaths(paths: readonly string[]): string[] {
  const out: string[] = [];
  for (const p of paths) {
    const t = p.trim();
    if (t !== '' && !out.includes(t)) out.push(t);
  }
  return out;
}

export const indexedMessage = (n: number) => (n === 1 ? 'Indexed 1 file embedding.' : `Indexed ${n} file embeddings.`);
export const refreshedMessage = (n: number) => (n === 1 ? 'Refreshed search text for 1 note.' : `Refreshed search text for ${n} notes.`);

/** `active`: the dialog is open on File Settings with the advanced switch on. */
export function useEmbeddingsMaintenance(vaultRoot: string | null, active: boolean, onToast: ShowToast): EmbeddingsMaintenance {
  const root = vaultRoot?.trim() || null;
  const [missing, setMissing] = useState<string[]>([]);
  const [checking, setChecking] = useState(false);
  const [indexing, setIndexing] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const recheck = useCallback(async () => {
    if (!root) {
      setMissing([]);
      setError(null);
      return;
    }
    setChecking(true);
    setError(null);
    try {
      const paths = await callCommand<'list_vault_paths_missing_embeddings', string[]>('list_vault_paths_missing_embeddings', {
        vaultRoot: root,
        limit: MISSING_EMBEDDINGS_LIMIT,
      });
      setMissing(uniqueTrimmedPaths(paths));
    } catch (e) {
      setError(errorMessageText(e));
      setMissing([]);
    } finally {
      setChecking(false);
    }
  }, [root]);

  const indexMissing = useCallback(async () => {
    if (!root || missing.length === 0) return;
    setIndexing(true);
    setError(null);
    try {
      const outcomes = await indexMissingEmbeddings(root);
      const stored = outcomes.filter((o) => o.outcome === 'stored').length;
      onToast(indexedMessage(stored), 'success');
      await recheck();
      const failed = outcomes.find((o) => o.outcome === 'failed');
      if (failed && failed.outcome === 'failed') setError(failed.error);
    } catch (e) {
      setError(errorMessageText(e));
    } finally {
      setIndexing(false);
    }
  }, [root, missing, onToast, recheck]);

  const refreshSearchText = useCallback(async () => {
    if (!root) return;
    setRefreshing(true);
    setError(null);
    try {
      const count = await callCommand('backfill_vault_search_body_text', { vaultRoot: root });
      onToast(refreshedMessage(count), 'success');
    } catch (e) {
      setError(errorMessageText(e));
    } finally {
      setRefreshing(false);
    }
  }, [root, onToast]);

  useEffect(() => {
    if (active) void recheck();
  }, [active, recheck]);

  // Another window or program may have changed the vault's vectors meanwhile (a rebuild, another
  // copy's saves), and nothing else tells this page: coming back to the window counts again.
  useEffect(() => {
    if (!active) return;
    const onFocus = () => void recheck();
    const onVisibility = () => {
      if (document.visibilityState === 'visible') void recheck();
    };
    window.addEventListener('focus', onFocus);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      window.removeEventListener('focus', onFocus);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [active, recheck]);

  return { missing, checking, indexing, refreshing, error, recheck, indexMissing, refreshSearchText };
}
