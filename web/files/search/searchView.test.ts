import { describe, expect, it } from 'vitest';
import type { VaultEntry } from '../vault/vaultTypes';
import { entryIndex, parseSearchText } from './searchRanking';
import { searchPipelineView, type SearchSnapshot } from './searchView';

const note = (relativePath: string): VaultEntry => ({ entryType: 'markdown', relativePath, name: relativePath });
const entries = [note('alpha.md'), note('beta.md')];

function snapshot(searchText: string, over: Partial<SearchSnapshot> = {}): SearchSnapshot {
  return {
    entries,
    searchText,
    parsed: parseSearchText(searchText),
    meaningHits: [],
    meaningRunning: false,
    keywordHits: [],
    expansionHits: [],
    expansionRunning: false,
    searchError: null,
    listingLoading: false,
    listingError: null,
    ...over,
  };
}

const view = (shown: SearchSnapshot, previous: VaultEntry[] = []) => searchPipelineView(shown, entryIndex(shown.entries), previous);

describe('searchPipelineView', () => {
  it('hands on the previous entries when the tree would hold the same ones, and new ones otherwise', () => {
    const previous = [...entries];
    expect(view(snapshot(''), previous).filteredEntries).toBe(previous);
    const narrowed = view(snapshot('alpha'), previous).filteredEntries;
    expect(narrowed).not.toBe(previous);
    expect(narrowed.map((e) => e.relativePath)).toEqual(['alpha.md']);
  });

  it.each([
    ['a word that matches nothing', snapshot('zzz'), true],
    ['a word that names a note', snapshot('alpha'), false],
    ['no search text', snapshot(''), false],
    ['a listing still loading', snapshot('zzz', { listingLoading: true }), false],
    ['a listing that failed', snapshot('zzz', { listingError: 'gone' }), false],
    ['an empty vault', snapshot('zzz', { entries: [] }), false],
    ['an expansion still running', snapshot('zzz', { expansionRunning: true }), false],
    ['a meaning search still running', snapshot('~far away', { meaningRunning: true }), false],
    ['a meaning search with no hits', snapshot('~far away'), true],
  ])('says whether there are no matches for %s', (_, shown, noMatches) => {
    expect(view(shown).noMatches).toBe(noMatches);
  });

  it('is searching in meaning mode while the meaning search runs, and for words while the expansion runs', () => {
    expect(view(snapshot('~far', { meaningRunning: true, expansionRunning: false })).searching).toBe(true);
    expect(view(snapshot('~far', { meaningRunning: false, expansionRunning: true })).searching).toBe(false);
    expect(view(snapshot('alpha', { expansionRunning: true })).searching).toBe(true);
    expect(view(snapshot('', { expansionRunning: true })).searching).toBe(false);
  });

  it('ranks meaning hits by the listing and passes the error line on', () => {
    const shown = snapshot('~far', { meaningHits: [{ relativePath: 'beta.md', score: 0.8 }], searchError: 'worker failed' });
    const v = view(shown);
    expect(v.rankedMatches.map((m) => m.hit.relativePath)).toEqual(['beta.md']);
    expect([v.mode, v.filterActive, v.searchText, v.searchError]).toEqual(['meaning', true, '~far', 'worker failed']);
  });
});
