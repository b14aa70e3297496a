// The chat's file picker searches the vault with the Files search box's own pipeline: "~" asks by
// meaning alone, anything else matches names, asks the keyword index and widens with meaning hits.
// Unlike the Files box, only a failure of the "~" search is shown, so the picker stays usable for
// name queries while the embedding model is not ready; and outside the desktop shell nothing runs.
import { useMemo } from 'react';
import { isDesktopShell } from '../../shell/window/platform';
import { normalizePath, type RankedMatch } from '../../files/search/searchRanking';
import type { CommandCall, EmbedText } from '../../files/search/searchQueries';
import type { SemanticStrictness, VaultEntry } from '../../files/vault/vaultTypes';
import { useSearchPipeline } from '../../files/search/useSearchPipeline';

/** Score of a picked note that is neither among the shown rows nor already attached. */
export const pickedWithoutScore = 0.35;

export interface AttachSearchInputs {
  vaultRoot: string | null;
  entries: readonly VaultEntry[];
  query: string;
  semanticStrictness: SemanticStrictness;
  semanticThresholdBias: number;
  semanticMaxExpansion: number;
  embedText: EmbedText;
  call?: CommandCall;
}

export interface AttachSearchView {
  meaningMode: boolean;
  /** Something to search for: a phrase after "~", or at least one word. */
  hasQuery: boolean;
  rows: RankedMatch[];
  searching: boolean;
  error: string | null;
}

export function useAttachSearch(inputs: AttachSearchInputs): AttachSearchView {
  const pipeline = useSearchPipeline({
    vaultRoot: isDesktopShell() ? inputs.vaultRoot : null,
    entries: inputs.entries,
    listingLoading: false,
    listingError: null,
    searchText: inputs.query,
    semanticStrictness: inputs.semanticStrictness,
    semanticThresholdBias: inputs.semanticThresholdBias,
    semanticMaxExpansion: inputs.semanticMaxExpansion,
    embedText: inputs.embedText,
    call: inputs.call,
    reportExpansionErrors: false,
  });
  const { mode, filterActive, rankedMatches, searching, searchError } = pipeline;
  return useMemo(
    () => ({
      meaningMode: mode === 'meaning',
      hasQuery: filterActive,
      rows: rankedMatches.map((r) => ({ ...r, hit: { relativePath: normalizePath(r.hit.relativePath), score: r.hit.score } })),
      searching,
      error: searchError,
    }),
    [mode, filterActive, rankedMatches, searching, searchError],
  );
}

/**
 * The scores that go with the picked paths: a shown row's own score, else the score the chat
 * already holds for the path, else `pickedWithoutScore`.
 */
export function attachScores(
  selected: readonly string[],
  rows: readonly RankedMatch[],
  existingScores: Readonly<Record<string, number>>,
): Record<string, number> {
  const shown = new Map<string, number>();
  for (const r of rows) if (!shown.has(r.hit.relativePath)) shown.set(r.hit.relativePath, r.hit.score);
  const out: Record<string, number> = {};
  for (const path of selected) {
    const own = shown.get(path);
    const existing = existingScores[path];
    out[path] = own ?? (typeof existing === 'number' ? existing : pickedWithoutScore);
  }
  return out;
}
