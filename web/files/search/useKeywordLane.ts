// The keyword search of word queries: the notes whose text holds the words.
import { useEffect, useState } from 'react';
import { isNameSearchQuery, type SearchHit } from './searchRanking';
import { SupersededQuery } from './searchQueries';
import { NO_HITS, type LaneQuery } from './searchLane';
import type { VaultEntry } from '../vault/vaultTypes';

export function useKeywordLane(
  lane: LaneQuery,
  searchText: string,
  entries: readonly VaultEntry[],
  keywordSearch: (root: string, query: string) => Promise<SearchHit[]>,
) {
  const { vaultRoot, mode, query } = lane;
  const [keywordHits, setKeywordHits] = useState<SearchHit[]>(NO_HITS);

  // A new listing runs the words again: notes another program wrote while the box held them are
  // in the index now, and the matches would otherwise stay those of the folder before.
  useEffect(() => {
    if (mode !== 'word' || !vaultRoot || !isNameSearchQuery(searchText)) {
      setKeywordHits(NO_HITS);
      return;
    }
    let current = true;
    keywordSearch(vaultRoot, query)
      .then((hits) => {
        if (current) setKeywordHits(Array.isArray(hits) ? hits : NO_HITS);
      })
      .catch((err: unknown) => {
        if (current && !(err instanceof SupersededQuery)) setKeywordHits(NO_HITS);
      });
    return () => {
      current = false;
    };
  }, [vaultRoot, mode, query, searchText, entries, keywordSearch]);

  return keywordHits;
}
