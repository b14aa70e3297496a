import { describe, expect, it } from 'vitest';
import { embeddingPoolShape, MAX_EMBEDDING_WORKERS, runtimeThreadCount } from './embeddingModelSettings';

describe('runtimeThreadCount', () => {
  it.each([
    [8, true, 4],
    [16, true, 4],
    [6, true, 3],
    [4, true, 2],
    [3, true, 1],
    [1, true, 1],
    [8, false, 1],
    [undefined, true, 1],
    [0, true, 1],
  ])('%s cores, shared memory %s: %i threads', (cores, canShare, threads) => {
    expect(runtimeThreadCount(cores, canShare)).toBe(threads);
  });
});

describe('embeddingPoolShape', () => {
  it.each([
    [8, true, false, null, 6, 1],
    [16, true, false, null, MAX_EMBEDDING_WORKERS, 1],
    [7, true, false, null, 5, 1],
    [6, false, false, null, 4, 1],
    [4, true, false, null, 2, 1],
    [3, true, false, null, 1, 1],
    [2, true, false, null, 1, 1],
    [1, true, false, null, 1, 1],
    [undefined, true, false, null, 1, 1],
    [0, true, false, null, 1, 1],
    [8, true, true, null, 1, 4],
    [16, true, true, null, 1, 4],
    [8, false, true, null, 1, 1],
    [2, true, true, null, 1, 1],
    [8, true, true, '3', 3, 1],
    [8, true, false, '4', 4, 1],
    [8, true, false, ' 2x2 ', 2, 2],
    [8, false, false, '2x2', 6, 1],
    [8, true, false, '0', 6, 1],
    [8, true, false, '9', 6, 1],
    [2, true, false, '1x4', 1, 1],
    [8, true, false, 'many', 6, 1],
  ])('%s cores, shared memory %s, desktop window %s, setting %j: %i workers of %i threads', (cores, canShare, desktop, chosen, workers, threads) => {
    expect(embeddingPoolShape(cores, canShare, desktop, chosen)).toEqual({ workers, threads });
  });
});
