// A listing brought up to date at a few paths: what stood at or below each path gives way to
// what the back end lists there now, and the rest of the listing stays as it was, in the
// listing's own order.
import type { VaultEntry } from './vaultTypes';

/** The listing's order: UTF-8 bytes, which is the order of code points (not of UTF-16 units). */
export function compareListingPaths(a: string, b: string): number {
  let i = 0;
  while (i < a.length && i < b.length) {
    const ca = a.codePointAt(i)!;
    const cb = b.codePointAt(i)!;
    if (ca !== cb) return ca - cb;
    i += ca > 0xffff ? 2 : 1;
  }
  return a.length - b.length;
}

function listingPath(path: string): string {
  return path
    .trim()
    .replace(/\\/g, '/')
    .replace(/^\/+|\/+$/g, '');
}

function atOrBelow(path: string, paths: ReadonlySet<string>): boolean {
  for (let end = path.length; end > 0; end = path.lastIndexOf('/', end - 1)) {
    if (paths.has(path.slice(0, end))) return true;
  }
  return false;
}

export function withEntriesAt(listing: readonly VaultEntry[], paths: readonly string[], fresh: readonly VaultEntry[]): VaultEntry[] {
  const changed = new Set(paths.map(listingPath).filter((p) => p !== ''));
  const kept = listing.filter((e) => !atOrBelow(e.relativePath, changed));
  const added = [...fresh].sort((a, b) => compareListingPaths(a.relativePath, b.relativePath));
  const merged: VaultEntry[] = [];
  let i = 0;
  let j = 0;
  while (i < kept.length || j < added.length) {
    const order = i === kept.length ? 1 : j === added.length ? -1 : compareListingPaths(kept[i].relativePath, added[j].relativePath);
    if (order < 0) merged.push(kept[i++]);
    else if (order > 0) merged.push(added[j++]);
    else {
      merged.push(added[j++]);
      i++;
    }
  }
  return merged;
}
