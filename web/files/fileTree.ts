// The file tree as the sidebar draws it: entries grouped by parent folder, folders first, each
// kind in the page's locale order ignoring case and accents, indented by depth.
import { ancestorFolders, normalizePath } from './searchRanking';
import type { VaultEntry } from './types';

export const TREE_INDENT_PX = 14;

export function parentFolder(path: string): string {
  const normal = normalizePath(path);
  const slash = normal.lastIndexOf('/');
  return slash < 0 ? '' : normal.slice(0, slash);
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base' });

/** The tree's groups: parent folder path to its children, folders first, then notes. */
export function groupTreeEntries(entries: readonly VaultEntry[]): Map<string, VaultEntry[]> {
  const groups = new Map<string, VaultEntry[]>();
  for (const entry of entries) {
    const parent = parentFolder(entry.relativePath);
    const group = groups.get(parent);
    if (group) group.push(entry);
    else groups.set(parent, [entry]);
  }
  for (const group of groups.values()) {
    // Array sort is stable, so entries that compare equal keep the listing's order.
    group.sort((a, b) => {
      if (a.entryType !== b.entryType) return a.entryType === 'directory' ? -1 : 1;
      return collator.compare(normalizePath(a.relativePath), normalizePath(b.relativePath));
    });
  }
  return groups;
}

export function treeIndentPx(entry: VaultEntry): number {
  const depth = (normalizePath(entry.relativePath).match(/\//g) ?? []).length;
  return TREE_INDENT_PX * depth + (entry.entryType === 'markdown' ? TREE_INDENT_PX : 0);
}

export interface TreeRow {
  entry: VaultEntry;
  indent: number;
  expanded: boolean;
}

/** The rows in display order: the root group, and under each expanded folder its own group. */
export function visibleTreeRows(groups: Map<string, VaultEntry[]>, expanded: ReadonlySet<string>): TreeRow[] {
  const rows: TreeRow[] = [];
  const seen = new Set<string>();
  const walk = (parent: string) => {
    for (const entry of groups.get(parent) ?? []) {
      const path = normalizePath(entry.relativePath);
      const isOpen = entry.entryType === 'directory' && expanded.has(path);
      rows.push({ entry, indent: treeIndentPx(entry), expanded: isOpen });
      // A listing never holds a folder twice, but a loop here would hang the page.
      if (isOpen && !seen.has(path)) {
        seen.add(path);
        walk(path);
      }
    }
  };
  walk('');
  return rows;
}

/** The expanded set with every folder above the given paths added; the same set when nothing is new. */
export function withAncestorsExpanded(expanded: ReadonlySet<string>, paths: Iterable<string>): ReadonlySet<string> {
  let next: Set<string> | null = null;
  for (const path of paths) {
    for (const folder of ancestorFolders(path)) {
      if (expanded.has(folder) || next?.has(folder)) continue;
      next ??= new Set(expanded);
      next.add(folder);
    }
  }
  return next ?? expanded;
}

/** The expanded set with the given folders and every folder above them added. */
export function withFoldersExpanded(expanded: ReadonlySet<string>, folders: Iterable<string>): ReadonlySet<string> {
  // A folder's own path is an ancestor of anything inside it.
  return withAncestorsExpanded(expanded, [...folders].map((f) => `${normalizePath(f)}/`));
}

/** Where new notes and pasted files go: the folder itself, a note's folder, or the vault root. */
export function currentFolderOf(selected: VaultEntry | null): string {
  if (!selected) return '';
  return selected.entryType === 'directory' ? normalizePath(selected.relativePath) : parentFolder(selected.relativePath);
}
