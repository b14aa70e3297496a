// Paths of entries after a rename, move or delete in the tree.
import { parentFolder } from '../sidebar/fileTree';
import type { VaultEntry } from '../vault/vaultTypes';

export { parentFolder as parentOf } from '../sidebar/fileTree';

export function joinVaultPath(parent: string, name: string): string {
  return parent === '' ? name : `${parent}/${name}`;
}

/**
 * The name a note is renamed to: the tree lists only Markdown files, so a new name typed without
 * the extension keeps it rather than turning the note into a file the program no longer shows.
 */
export function renamedNoteName(name: string): string {
  return /\.md$/i.test(name) ? name : `${name}.md`;
}

export function isSameOrInside(path: string, folder: string): boolean {
  return path === folder || path.startsWith(`${folder}/`);
}

/** The path after `from` became `to`: the entry itself, or anything inside it when it was a folder. */
export function remapPath(path: string, from: string, to: string): string {
  if (path === from) return to;
  if (path.startsWith(`${from}/`)) return to + path.slice(from.length);
  return path;
}

export function remapPathSet(paths: ReadonlySet<string>, from: string, to: string): Set<string> {
  return new Set([...paths].map((p) => remapPath(p, from, to)));
}

export function withoutPathsInside(paths: ReadonlySet<string>, folder: string): Set<string> {
  return new Set([...paths].filter((p) => !isSameOrInside(p, folder)));
}

/** "__root__", the empty text and a missing value all name the vault root. */
export function dropTargetFolder(value: string | null | undefined): string {
  return !value || value === ROOT_DROP_TARGET ? '' : value;
}

export const ROOT_DROP_TARGET = '__root__';

/**
 * The folders "Move to…" offers for an entry, the vault root (the empty path) first, then the
 * listing's folders in order: all but the one it is in, itself and those inside it.
 */
export function moveDestinations(entry: VaultEntry, entries: readonly VaultEntry[]): string[] {
  const from = parentFolder(entry.relativePath.replace(/\\/g, '/'));
  const folders = ['', ...entries.filter((e) => e.entryType === 'directory').map((e) => e.relativePath.replace(/\\/g, '/'))];
  return folders.filter((f) => f !== from && !(entry.entryType === 'directory' && isSameOrInside(f, entry.relativePath)));
}
