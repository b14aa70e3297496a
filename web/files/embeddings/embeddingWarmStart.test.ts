import { describe, expect, it, vi } from 'vitest';
import { createWarmStart, type WarmStartDeps } from './embeddingWarmStart';

const flush = () => new Promise((r) => setTimeout(r, 0));

// Deps whose idle callbacks wait until the test runs them.
function fakeDeps(cached: () => Promise<boolean>, running = false) {
  const idle: (() => void)[] = [];
  const state = { running };
  const deps: WarmStartDeps = {
    whenIdle: (run) => void idle.push(run),
    modelCached: vi.fn(cached),
    started: () => state.running,
    warm: vi.fn(() => void (state.running = true)),
  };
  const runIdle = async () => {
    for (const run of idle.splice(0)) run();
    await flush();
  };
  return { deps, state, runIdle, idle };
}

describe('the warm start of the embedding session', () => {
  it('warms once the page is idle, once in the page life, for repeated listings and other vaults alike', async () => {
    const { deps, runIdle } = fakeDeps(async () => true);
    const warmFor = createWarmStart(deps);
    warmFor('/v');
    warmFor('/v');
    expect(deps.warm).not.toHaveBeenCalled();
    await runIdle();
    expect(deps.warm).toHaveBeenCalledTimes(1);
    warmFor('/v');
    warmFor('/other');
    await runIdle();
    expect(deps.warm).toHaveBeenCalledTimes(1);
    expect(deps.modelCached).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['the model is not in the cache', async () => false],
    ['the cache cannot be read', async () => Promise.reject(new Error('denied'))],
  ])('starts nothing when %s', async (_name, cached) => {
    const { deps, runIdle } = fakeDeps(cached);
    createWarmStart(deps)('/v');
    await runIdle();
    expect(deps.modelCached).toHaveBeenCalledTimes(1);
    expect(deps.warm).not.toHaveBeenCalled();
  });

  it('starts nothing without a vault or when a worker already runs', async () => {
    const { deps, runIdle, idle } = fakeDeps(async () => true, true);
    const warmFor = createWarmStart(deps);
    warmFor(null);
    warmFor('  ');
    expect(idle).toHaveLength(0);
    warmFor('/v');
    await runIdle();
    expect(deps.modelCached).not.toHaveBeenCalled();
    expect(deps.warm).not.toHaveBeenCalled();
  });

  it('leaves the worker to a search that started it while the cache was read', async () => {
    let answer!: (v: boolean) => void;
    const { deps, state, runIdle } = fakeDeps(() => new Promise<boolean>((r) => (answer = r)));
    createWarmStart(deps)('/v');
    await runIdle();
    state.running = true;
    answer(true);
    await flush();
    expect(deps.warm).not.toHaveBeenCalled();
  });

  it('looks again for the next vault after a vault whose model was not cached', async () => {
    const results = [false, true];
    const { deps, runIdle } = fakeDeps(async () => results.shift()!);
    const warmFor = createWarmStart(deps);
    warmFor('/a');
    await runIdle();
    warmFor('/b');
    await runIdle();
    expect(deps.warm).toHaveBeenCalledTimes(1);
  });
});
