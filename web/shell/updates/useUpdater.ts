import { useContext } from 'react';
import { UpdaterContext, type UpdaterValue } from './UpdaterContext';

/** The update state, or null outside `UpdaterProvider`. */
export function useUpdater(): UpdaterValue | null {
  return useContext(UpdaterContext);
}
