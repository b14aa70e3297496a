import { describe, expect, it } from 'vitest';
import { pruneSelection, rankedSelectionReport } from './rankedSelection';
import type { RankedMatch } from './searchRanking';

const match = (relativePath: string, score: number, entryType: 'markdown' | 'directory' = 'markdown'): RankedMatch => ({
  hit: { relativePath, score },
  entry: { entryType, relativePath, name: relativePath },
  reason: 'semantic',
});

describe('ranked selection', () => {
  const ranked = [match('b.md', 0.7), match('a.md', 0.9), match('dir', 0.5, 'directory')];

  it('reports the same sorted paths whatever the order of ticking', () => {
    const one = rankedSelectionReport(new Set(['b.md', 'a.md']), ranked);
    const two = rankedSelectionReport(new Set(['a.md', 'b.md']), ranked);
    expect(one).toEqual(two);
    expect(one.paths).toEqual(['a.md', 'b.md']);
    expect(one.scores).toEqual({ 'a.md': 0.9, 'b.md': 0.7 });
  });

  it('scores a path that is not ranked as 0 and reports an empty selection', () => {
    expect(rankedSelectionReport(new Set(['gone.md']), ranked).scores).toEqual({ 'gone.md': 0 });
    expect(rankedSelectionReport(new Set(), ranked)).toEqual({ paths: [], scores: {}, key: '{"paths":[],"scores":{}}' });
  });

  it('prunes paths that are no longer ranked notes and keeps the same set otherwise', () => {
    const selected = new Set(['a.md', 'b.md']);
    expect(pruneSelection(selected, ranked)).toBe(selected);
    expect([...pruneSelection(selected, [match('a.md', 0.9)])]).toEqual(['a.md']);
    expect([...pruneSelection(new Set(['dir']), ranked)]).toEqual([]);
  });
});
