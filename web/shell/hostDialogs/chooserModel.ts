// What a chooser shows and picks, without the page: which entries a filter lets through, where
// it opens, and the paths it joins.
import type { DialogFilter, FolderListing } from './hostDialogs';

export type ChooserKind = 'open' | 'save' | 'folder';

function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
}

export function matchesFilter(name: string, filter: DialogFilter | null): boolean {
  if (!filter) return true;
  return filter.extensions.some((e) => e === '*' || e.toLowerCase() === extensionOf(name));
}

/** Folders always show; files only when files can be picked and the filter lets them through. */
export function shownEntries(listing: FolderListing, filter: DialogFilter | null, filesPickable: boolean) {
  return listing.entries.filter((e) => e.folder || (filesPickable && matchesFilter(e.name, filter)));
}

export function joinPath(folder: string, name: string): string {
  return folder.endsWith('/') ? folder + name : `${folder}/${name}`;
}

/**
 * Where a chooser opens and the name it suggests: an absolute default path gives its folder
 * (itself, when opening, as it may be a folder); a bare name opens the start folder.
 */
export function startOf(kind: ChooserKind, defaultPath: string | undefined): { folder: string; name: string } {
  const path = (defaultPath ?? '').trim();
  if (!path.startsWith('/')) return { folder: '', name: kind === 'save' ? path : '' };
  if (kind !== 'save') return { folder: path, name: '' };
  const slash = path.lastIndexOf('/');
  return { folder: path.slice(0, slash) || '/', name: path.slice(slash + 1) };
}

/** The title the desktop's dialogs show when they are given none. */
export function chooserTitle(kind: ChooserKind, title: string | undefined, directory: boolean): string {
  if (title) return title;
  if (kind === 'save') return 'Save';
  return kind === 'folder' || directory ? 'Select folder' : 'Open';
}

export function overwriteQuestion(name: string): string {
  return `A file named “${name}” already exists. Do you want to replace it?`;
}
