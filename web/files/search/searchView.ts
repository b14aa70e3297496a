// What the sidebar is given for one moment of the search: the tree's entries, the ranked list and
// the searching, error and no-matches states, made from the lanes' answers without React.
import { filteredListing, meaningModeMatches, rankSearchResults, type RankedMatch, type SearchHit, type SearchMode, type SearchQuery } from './searchRanking';
import type { VaultEntry } from '../vault/vaultTypes';

export interface SearchPipelineView {
  /** The search text this view was made for; it trails the box while a newer keystroke is drawn. */
  searchText: string;
  mode: SearchMode;
  filterActive: boolean;
  filteredEntries: VaultEntry[];
  rankedMatches: RankedMatch[];
  searching: boolean;
  searchError: string | null;
  noMatches: boolean;
}

/** The listing, the search text and every lane's answer as they stood together. */
export interface SearchSnapshot {
  entries: readonly VaultEntry[];
  searchText: string;
  parsed: SearchQuery;
  meaningHits: SearchHit[];
  meaningRunning: boolean;
  keywordHits: SearchHit[];
  expansionHits: SearchHit[];
  expansionRunning: boolean;
  searchError: string | null;
  listingLoading: boolean;
  listingError: string | null;
}

function sameEntries(a: readonly VaultEntry[], b: readonly VaultEntry[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * The view of a snapshot. Most answers of a keystroke leave the tree's entries as they were (a
 * flag changed, or hits that were already shown); the view then hands on `previousEntries`
 * itself, which spares the sidebar regrouping the tree.
 */
export function searchPipelineView(shown: SearchSnapshot, index: Map<string, VaultEntry>, previousEntries: VaultEntry[]): SearchPipelineView {
  const { entries, searchText, parsed, meaningHits, meaningRunning, keywordHits, expansionHits, expansionRunning } = shown;
  const mode = parsed.mode;
  const searching = mode === 'meaning' ? meaningRunning : parsed.words.length > 0 && expansionRunning;
  let filteredEntries = filteredListing({
    entries,
    searchText,
    query: parsed,
    meaningHits,
    meaningRunning,
    keywordHits,
    expansionHits,
    expansionRunning,
  });
  if (sameEntries(filteredEntries, previousEntries)) filteredEntries = previousEntries;
  let rankedMatches: RankedMatch[] = [];
  if (mode === 'meaning') rankedMatches = meaningModeMatches(meaningHits, index);
  else if (parsed.words.length > 0) rankedMatches = rankSearchResults(entries, searchText, keywordHits, expansionHits, index);
  const noMatches =
    !shown.listingLoading &&
    !shown.listingError &&
    entries.length > 0 &&
    parsed.filterActive &&
    !searching &&
    !filteredEntries.some((e) => e.entryType === 'markdown') &&
    rankedMatches.length === 0;
  return {
    searchText,
    mode,
    filterActive: parsed.filterActive,
    filteredEntries,
    rankedMatches,
    searching,
    searchError: shown.searchError,
    noMatches,
  };
}
