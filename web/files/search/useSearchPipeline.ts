// The Files search box's pipeline: on every change of the search text it runs the meaning search
// ("~" queries), the keyword search and the meaning expansion of word queries, and gives the sidebar
// the filtered tree, the ranked list and the searching, error and no-matches states.
import { useDeferredValue, useMemo, useRef, useState } from 'react';
import { callCommand } from '../../shell/callCommand';
import { entryIndex, parseSearchText } from './searchRanking';
import { latestOnly, searchByEmbedding, searchByKeywordFrequency, type CommandCall, type EmbedText } from './searchQueries';
import type { SemanticStrictness, VaultEntry } from '../vault/vaultTypes';
import { useMeaningLane } from './useMeaningLane';
import { useKeywordLane } from './useKeywordLane';
import { useExpansionLane } from './useExpansionLane';
import { searchPipelineView, type SearchPipelineView } from './searchView';

export type { SearchPipelineView } from './searchView';

export interface SearchPipelineInputs {
  vaultRoot: string | null;
  entries: readonly VaultEntry[];
  listingLoading: boolean;
  listingError: string | null;
  searchText: string;
  semanticStrictness: SemanticStrictness;
  semanticThresholdBias: number;
  semanticMaxExpansion: number;
  embedText: EmbedText;
  call?: CommandCall;
  /** False where a failed widening of a word query must pass silently (default true). */
  reportExpansionErrors?: boolean;
}

export function useSearchPipeline(inputs: SearchPipelineInputs): SearchPipelineView {
  const { vaultRoot, entries, searchText, semanticStrictness: strictness } = inputs;
  const bias = inputs.semanticThresholdBias;
  const maxExpansion = inputs.semanticMaxExpansion;
  const reportExpansionErrors = inputs.reportExpansionErrors ?? true;
  const parsed = useMemo(() => parseSearchText(searchText), [searchText]);
  const { mode, query } = parsed;

  const callRef = useRef<CommandCall>(inputs.call ?? callCommand);
  callRef.current = inputs.call ?? callCommand;
  const rawEmbedRef = useRef<EmbedText>(inputs.embedText);
  rawEmbedRef.current = inputs.embedText;
  // One search of each kind at a time; while it runs only the newest keystroke's query waits, so
  // the back end and the worker never work through the keys typed in between.
  const meaningSearch = useMemo(
    () => latestOnly((root: string, q: string, limit: number) => searchByEmbedding(root, q, limit, (text) => rawEmbedRef.current(text), callRef.current)),
    [],
  );
  const keywordSearch = useMemo(() => latestOnly((root: string, q: string) => searchByKeywordFrequency(root, q, 24, callRef.current)), []);

  // The meaning search and the expansion both report their failure on the one error line.
  const [searchError, setSearchError] = useState<string | null>(null);
  const lane = { vaultRoot, mode, query, strictness, bias, maxExpansion };
  const { meaningHits, meaningRunning } = useMeaningLane(lane, meaningSearch, setSearchError);
  const keywordHits = useKeywordLane(lane, searchText, entries, keywordSearch);
  const { expansionHits, expansionRunning } = useExpansionLane(lane, {
    searchText,
    entries,
    keywordHits,
    meaningSearch,
    reportExpansionErrors,
    setSearchError,
  });

  // The searches above start in the keystroke's own task; the name scan, the ranking and the tree
  // they feed are drawn from one deferred snapshot, so the box paints first, a newer keystroke
  // interrupts a stale drawing, and every part of the view agrees on the same text and answers.
  const snapshot = useMemo(
    () => ({
      entries,
      searchText,
      parsed,
      meaningHits,
      meaningRunning,
      keywordHits,
      expansionHits,
      expansionRunning,
      searchError,
      listingLoading: inputs.listingLoading,
      listingError: inputs.listingError,
    }),
    [
      entries,
      searchText,
      parsed,
      meaningHits,
      meaningRunning,
      keywordHits,
      expansionHits,
      expansionRunning,
      searchError,
      inputs.listingLoading,
      inputs.listingError,
    ],
  );
  const shown = useDeferredValue(snapshot);
  const index = useMemo(() => entryIndex(shown.entries), [shown.entries]);
  const lastFiltered = useRef<VaultEntry[]>([]);

  return useMemo(() => {
    const view = searchPipelineView(shown, index, lastFiltered.current);
    lastFiltered.current = view.filteredEntries;
    return view;
  }, [shown, index]);
}
