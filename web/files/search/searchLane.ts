// What every lane of the search pipeline runs on: one search text's query with the strictness
// settings, for the vault that is open.
import type { SearchHit, SearchMode } from './searchRanking';
import type { SemanticStrictness } from '../vault/vaultTypes';

export interface LaneQuery {
  vaultRoot: string | null;
  mode: SearchMode;
  query: string;
  strictness: SemanticStrictness;
  bias: number;
  maxExpansion: number;
}

/** One empty answer for every lane, so that a lane with nothing to show keeps the same array. */
export const NO_HITS: SearchHit[] = [];

export type MeaningSearch = (root: string, query: string, limit: number) => Promise<SearchHit[]>;
