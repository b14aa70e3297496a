import { describe, expect, it } from 'vitest';
import { quickOpenDefaultList, quickOpenList, quickOpenMode, rankNotesByPathWords, searchableNotes } from './quickOpen';
import type { VaultEntry } from '../vault/vaultTypes';

const note = (relativePath: string, extra: Partial<VaultEntry> = {}): VaultEntry => ({
  entryType: 'markdown',
  relativePath,
  name: relativePath.split('/').pop()!,
  ...extra,
});
const paths = (list: VaultEntry[]) => list.map((e) => e.relativePath);

const listing: VaultEntry[] = [
  { entryType: 'directory', relativePath: 'notes', name: 'notes' },
  note('notes/readme-old.md'),
  note('README.md'),
  note('zeta.md'),
  note('Alpha.md'),
  note('hidden.md', { markdownSearchable: false }),
  note('éclair.md'),
  note('beta.md'),
];

describe('quick open lists', () => {
  it('lists only searchable notes, in listing order', () => {
    expect(paths(searchableNotes(listing))).toEqual(['notes/readme-old.md', 'README.md', 'zeta.md', 'Alpha.md', 'éclair.md', 'beta.md']);
  });

  it.each([
    ['no recents: all alphabetically, ignoring case and accents', [], ['Alpha.md', 'beta.md', 'éclair.md', 'notes/readme-old.md', 'README.md', 'zeta.md']],
    [
      'recents first in their order; missing, excluded and repeated ones left out',
      ['zeta.md', 'gone.md', 'hidden.md', 'notes\\readme-old.md', 'zeta.md'],
      ['zeta.md', 'notes/readme-old.md', 'Alpha.md', 'beta.md', 'éclair.md', 'README.md'],
    ],
  ])('default list: %s', (_name, recentPaths, expected) => {
    const recents = recentPaths.map((relativePath, at) => ({ relativePath, at }));
    expect(paths(quickOpenDefaultList(listing, recents))).toEqual(expected);
  });

  it.each([
    ['readme', ['README.md', 'notes/readme-old.md']],
    ['  README  ', ['README.md', 'notes/readme-old.md']],
    ['md', ['beta.md', 'zeta.md', 'Alpha.md', 'éclair.md', 'README.md', 'notes/readme-old.md']],
    ['a b', ['beta.md']],
    ['hidden', []],
    ['nothing-like-it', []],
  ])('path words %j', (filter, expected) => {
    expect(paths(rankNotesByPathWords(listing, filter))).toEqual(expected);
  });

  it('ranks by summed first positions, then length, then locale order', () => {
    const entries = [note('xab.md'), note('ab.md'), note('ba.md'), note('AB.md')];
    // ab.md and AB.md tie on rank and are ordered by the locale comparison; ba.md has a at 1, b at 0.
    expect(paths(rankNotesByPathWords(entries, 'a b'))).toEqual(['ab.md', 'AB.md', 'ba.md', 'xab.md']);
  });

  it('the filter picks the list', () => {
    const recents = [{ relativePath: 'zeta.md', at: 1 }];
    expect(paths(quickOpenList(listing, recents, '   '))[0]).toBe('zeta.md');
    expect(paths(quickOpenList(listing, recents, 'alp'))).toEqual(['Alpha.md']);
  });

  it.each([
    ['~plans', { meaning: true, query: 'plans' }],
    ['  ~  two words ', { meaning: true, query: 'two words' }],
    ['~', { meaning: true, query: '' }],
    ['a~b', { meaning: false, query: 'a~b' }],
  ])('mode of %j', (filter, mode) => {
    expect(quickOpenMode(filter)).toEqual(mode);
  });
});
