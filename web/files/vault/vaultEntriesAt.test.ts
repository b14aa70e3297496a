import { describe, expect, it } from 'vitest';
import { compareListingPaths, withEntriesAt } from './vaultEntriesAt';
import type { VaultEntry } from './vaultTypes';

const dir = (relativePath: string): VaultEntry => ({ entryType: 'directory', relativePath, name: relativePath.split('/').pop()! });
const note = (relativePath: string, extra: Partial<VaultEntry> = {}): VaultEntry => ({
  entryType: 'markdown',
  relativePath,
  name: relativePath.split('/').pop()!,
  ...extra,
});

const listing = [dir('A'), note('A-old.md'), note('A/b.md'), dir('A/sub'), note('A/sub/c.md'), note('Zeta.md'), note('alpha.md')];

describe('withEntriesAt', () => {
  it.each([
    { what: 'a note changed', paths: ['A/b.md'], fresh: [note('A/b.md', { markdownDocType: 'master' })], at: 'A/b.md' },
    { what: 'a note deleted', paths: ['Zeta.md'], fresh: [], gone: ['Zeta.md'] },
    { what: 'a folder deleted takes what it held', paths: ['A/sub'], fresh: [], gone: ['A/sub', 'A/sub/c.md'] },
    { what: 'a folder whose name continues another is not inside it', paths: ['A'], fresh: [dir('A')], gone: ['A/b.md', 'A/sub', 'A/sub/c.md'] },
    { what: 'a new note lands in listing order', paths: ['A/a.md'], fresh: [note('A/a.md')], at: 'A/a.md' },
    { what: 'a path spelled with backslashes and slashes around', paths: ['\\Zeta.md/'], fresh: [], gone: ['Zeta.md'] },
  ])('$what', ({ paths, fresh, at, gone }) => {
    const got = withEntriesAt(listing, paths, fresh);
    const expected = listing.filter((e) => !(gone ?? []).includes(e.relativePath) && !fresh.some((f) => f.relativePath === e.relativePath));
    expected.push(...fresh);
    expected.sort((a, b) => compareListingPaths(a.relativePath, b.relativePath));
    expect(got).toEqual(expected);
    if (at) expect(got.find((e) => e.relativePath === at)).toEqual(fresh.find((e) => e.relativePath === at));
    expect(got.map((e) => e.relativePath)).toEqual([...got.map((e) => e.relativePath)].sort(compareListingPaths));
  });

  it('orders as UTF-8 bytes do, a character past U+FFFF after one below it', () => {
    const paths = ['\u{1F600}.md', '\uFF21.md', 'a/b.md', 'a-b.md', 'a.md', 'a'];
    expect([...paths].sort(compareListingPaths)).toEqual(['a', 'a-b.md', 'a.md', 'a/b.md', '\uFF21.md', '\u{1F600}.md']);
  });
});
