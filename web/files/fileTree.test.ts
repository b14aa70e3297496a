import { describe, expect, it } from 'vitest';
import { currentFolderOf, groupTreeEntries, treeIndentPx, visibleTreeRows, withAncestorsExpanded } from './fileTree';
import type { VaultEntry } from './types';

const dir = (relativePath: string): VaultEntry => ({ entryType: 'directory', relativePath, name: relativePath.split('/').pop()! });
const note = (relativePath: string): VaultEntry => ({ entryType: 'markdown', relativePath, name: relativePath.split('/').pop()! });

describe('file tree', () => {
  const listing = [note('notes.md'), note('Notes/a.md'), note('Notes-old.md'), dir('Notes'), note('apple.md'), note('Apple.md'), note('Émile.md'), note('emile.md'), note('zeta.md')];

  it('puts folders first and sorts each kind in locale order, keeping equal names in listing order', () => {
    const rows = visibleTreeRows(groupTreeEntries(listing), new Set());
    expect(rows.map((r) => r.entry.relativePath)).toEqual(['Notes', 'apple.md', 'Apple.md', 'Émile.md', 'emile.md', 'Notes-old.md', 'notes.md', 'zeta.md']);
    expect(rows.map((r) => r.entry.relativePath)).not.toContain('Notes/a.md');
  });

  it('shows a folder group only under an expanded folder', () => {
    const rows = visibleTreeRows(groupTreeEntries([dir('a'), dir('a/b'), note('a/b/c.md'), note('a/x.md')]), new Set(['a', 'a/b']));
    expect(rows.map((r) => [r.entry.relativePath, r.indent, r.expanded])).toEqual([
      ['a', 0, true],
      ['a/b', 14, true],
      ['a/b/c.md', 42, false],
      ['a/x.md', 28, false],
    ]);
    expect(visibleTreeRows(groupTreeEntries([dir('a'), dir('a/b'), note('a/b/c.md')]), new Set(['a/b'])).map((r) => r.entry.relativePath)).toEqual(['a']);
  });

  it.each([
    { entry: note('x/y/z.md'), px: 42 },
    { entry: dir('x/y/z'), px: 28 },
    { entry: note('top.md'), px: 14 },
    { entry: dir('top'), px: 0 },
  ])('indents $entry.relativePath by $px', ({ entry, px }) => {
    expect(treeIndentPx(entry)).toBe(px);
  });

  it('expands the folders above a path, returning the same set when nothing is new', () => {
    const start = new Set(['a']);
    const next = withAncestorsExpanded(start, ['a/b/c.md', 'd/e.md']);
    expect([...next].sort()).toEqual(['a', 'a/b', 'd']);
    expect(withAncestorsExpanded(next, ['a/b/x.md'])).toBe(next);
  });

  it.each([
    { selected: null, folder: '' },
    { selected: dir('a/b'), folder: 'a/b' },
    { selected: note('a/b/c.md'), folder: 'a/b' },
    { selected: note('c.md'), folder: '' },
  ])('current folder of $selected', ({ selected, folder }) => {
    expect(currentFolderOf(selected)).toBe(folder);
  });
});
