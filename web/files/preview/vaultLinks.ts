// Which vault entry a relative link in a note leads to. A note tool's users write links between
// their notes and folders ("[Plan](Projects/Plan%20B.md)", "[Projects](../Projects/)") and expect
// them to work; addresses outside the vault, or to nothing listed, stay inert.
import { normalizePath } from '../search/searchRanking';
import type { VaultEntry } from '../vault/vaultTypes';

function decoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/**
 * The vault-relative path a link of the note at `noteRelativePath` names: relative to the note's
 * folder, or to the vault root when it starts with "/"; its fragment and query dropped. Null for
 * an empty address or one that climbs out of the vault.
 */
export function vaultLinkPath(noteRelativePath: string, href: string): string | null {
  const address = href.trim().split(/[?#]/, 1)[0];
  if (address === '') return null;
  const text = decoded(address).replace(/\\/g, '/');
  const note = normalizePath(noteRelativePath);
  const segments = text.startsWith('/') || !note.includes('/') ? [] : note.slice(0, note.lastIndexOf('/')).split('/');
  for (const segment of text.split('/')) {
    if (segment === '' || segment === '.') continue;
    if (segment === '..') {
      if (segments.length === 0) return null;
      segments.pop();
      continue;
    }
    segments.push(segment);
  }
  return segments.length === 0 ? null : segments.join('/');
}

/** The listed note or folder a link leads to, or null. */
export function vaultLinkEntry(entries: readonly VaultEntry[], noteRelativePath: string, href: string): VaultEntry | null {
  const path = vaultLinkPath(noteRelativePath, href);
  if (path === null) return null;
  return entries.find((e) => normalizePath(e.relativePath) === path) ?? null;
}
