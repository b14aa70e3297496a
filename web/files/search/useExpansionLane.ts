// The meaning expansion of word queries: notes near the words' meaning, added to the keyword
// and name matches as far as the strictness allows.
import { useEffect, useRef, useState } from 'react';
import { errorMessageText } from '../../shell/errorText';
import { countNameMatchNotes, keepExpansionHits, type SearchHit } from './searchRanking';
import { SupersededQuery } from './searchQueries';
import { NO_HITS, type LaneQuery, type MeaningSearch } from './searchLane';
import type { VaultEntry } from '../vault/vaultTypes';

export interface ExpansionInputs {
  searchText: string;
  entries: readonly VaultEntry[];
  keywordHits: readonly SearchHit[];
  meaningSearch: MeaningSearch;
  /** False where a failed widening must pass silently. */
  reportExpansionErrors: boolean;
  setSearchError(message: string | null): void;
}

export function useExpansionLane(lane: LaneQuery, inputs: ExpansionInputs) {
  const { vaultRoot, mode, query, strictness, bias, maxExpansion } = lane;
  const { searchText, entries, keywordHits, meaningSearch, reportExpansionErrors, setSearchError } = inputs;
  const [expansionHits, setExpansionHits] = useState<SearchHit[]>(NO_HITS);
  const [expansionRunning, setExpansionRunning] = useState(false);

  // The expansion runs again when keyword hits arrive; the query's meaning answer is the same, so it
  // is kept for the same root, query and listing instead of being embedded and searched twice.
  const expansionAnswer = useRef<{ key: unknown[]; hits: Promise<SearchHit[]> } | null>(null);

  useEffect(() => {
    if (mode !== 'word' || !vaultRoot || query.length < 2) {
      setExpansionHits(NO_HITS);
      setExpansionRunning(false);
      return;
    }
    let current = true;
    setExpansionRunning(true);
    if (reportExpansionErrors) setSearchError(null);
    const key = [vaultRoot, query, entries];
    const cached = expansionAnswer.current;
    const answer = cached && cached.key.every((k, i) => k === key[i]) ? cached.hits : meaningSearch(vaultRoot, query, 48);
    expansionAnswer.current = { key, hits: answer };
    answer
      .then((hits) => {
        if (!current) return;
        const names = countNameMatchNotes(entries, searchText);
        setExpansionHits(keepExpansionHits(hits, query, strictness, bias, maxExpansion, names, keywordHits.length));
      })
      .catch((err: unknown) => {
        if (expansionAnswer.current?.hits === answer) expansionAnswer.current = null;
        if (!current || err instanceof SupersededQuery) return;
        setExpansionHits(NO_HITS);
        if (reportExpansionErrors) setSearchError(errorMessageText(err));
      })
      .finally(() => {
        if (current) setExpansionRunning(false);
      });
    return () => {
      current = false;
    };
  }, [vaultRoot, mode, query, strictness, bias, maxExpansion, entries, searchText, keywordHits, meaningSearch, reportExpansionErrors, setSearchError]);

  return { expansionHits, expansionRunning };
}
