// The sidebar's line for the background embedding of notes; it subscribes on its own so that
// progress never redraws the tree or the search results.
import { useSyncExternalStore } from 'react';
import { catchUpProgressText, getCatchUpProgress, subscribeCatchUpProgress } from './embeddingCatchUp';

export function MeaningIndexProgress() {
  const progress = useSyncExternalStore(subscribeCatchUpProgress, getCatchUpProgress);
  if (progress.total === 0) return null;
  return (
    <p className="qv-muted qv-search-hint qv-index-progress" role="status">
      {catchUpProgressText(progress)}
    </p>
  );
}
