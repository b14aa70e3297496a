// The Files search box's text, kept in one store that the box and the search read through a
// subscription. The workspace makes one for each vault it shows; a key typed redraws what reads
// the text, not the workspace around it.
import { createContext, useContext } from 'react';
import { createViewStore, useViewStore, type ViewStore } from '../../shell/viewStore';

export interface FilesSearch {
  text: string;
}

export type FilesSearchStore = ViewStore<FilesSearch>;

export function createFilesSearch(): FilesSearchStore {
  return createViewStore<FilesSearch>({ text: '' });
}

/** The Files workspace's search store, for the sidebar under it. */
export const FilesSearchContext = createContext<FilesSearchStore | null>(null);

export function useFilesSearchStore(): FilesSearchStore {
  const store = useContext(FilesSearchContext);
  if (!store) throw new Error('The Files search is read under the Files workspace, which provides its store.');
  return store;
}

/** The search text, drawn again whenever it changes. */
export function useFilesSearchText(): string {
  return useViewStore(useFilesSearchStore()).text;
}
