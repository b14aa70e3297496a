// The meaning search of "~" queries: the notes nearest the query's meaning, kept by the strictness.
import { useEffect, useState } from 'react';
import { errorMessageText } from '../../shell/errorText';
import { keepMeaningModeHits, type SearchHit } from './searchRanking';
import { SupersededQuery } from './searchQueries';
import { NO_HITS, type LaneQuery, type MeaningSearch } from './searchLane';

export function useMeaningLane(lane: LaneQuery, meaningSearch: MeaningSearch, setSearchError: (message: string | null) => void) {
  const { vaultRoot, mode, query, strictness, bias, maxExpansion } = lane;
  const [meaningHits, setMeaningHits] = useState<SearchHit[]>(NO_HITS);
  const [meaningRunning, setMeaningRunning] = useState(false);

  useEffect(() => {
    if (mode !== 'meaning' || !vaultRoot || query.length < 2) {
      setMeaningHits(NO_HITS);
      setMeaningRunning(false);
      setSearchError(null);
      return;
    }
    let current = true;
    setMeaningRunning(true);
    setSearchError(null);
    meaningSearch(vaultRoot, query, 50)
      .then((hits) => {
        if (current) setMeaningHits(keepMeaningModeHits(hits, query, strictness, bias, maxExpansion));
      })
      .catch((err: unknown) => {
        if (!current || err instanceof SupersededQuery) return;
        setMeaningHits(NO_HITS);
        setSearchError(errorMessageText(err));
      })
      .finally(() => {
        if (current) setMeaningRunning(false);
      });
    return () => {
      current = false;
    };
  }, [vaultRoot, mode, query, strictness, bias, maxExpansion, meaningSearch, setSearchError]);

  return { meaningHits, meaningRunning };
}
