import { describe, expect, it } from 'vitest';
import { catchUpProgressText, createEmbeddingCatchUp, type CatchUpDeps, type CatchUpProgress } from './embeddingCatchUp';
import type { NoteEmbeddingOutcome } from './embeddingClient';

// A small model of the vault index: each row has an update time and maybe an embedding; a note
// indexed again loses its embedding and becomes the newest row, as the back end does.
class FakeIndex {
  rows = new Map<string, { at: number; embedded: boolean }>();
  clock = 0;
  listCalls = 0;
  batches: string[][] = [];
  failing = new Set<string>();
  blank = new Set<string>();
  busy = new Set<string>();
  modelBroken = false;
  listFails = false;
  inFlight = 0;
  mostInFlight = 0;
  /** Runs inside a batch, before its notes are stored: lets a test change the vault meanwhile. */
  duringBatch: ((batch: string[]) => void) | null = null;

  write(...paths: string[]) {
    for (const p of paths) this.rows.set(p, { at: ++this.clock, embedded: false });
  }
  missing(): string[] {
    return [...this.rows.entries()]
      .filter(([, r]) => !r.embedded)
      .sort((a, b) => b[1].at - a[1].at)
      .map(([p]) => p);
  }
  deps(): CatchUpDeps {
    return {
      listMissing: async (limit) => {
        this.listCalls++;
        if (this.listFails) throw new Error('index locked');
        return this.missing().slice(0, limit);
      },
      indexBatch: async (paths) => {
        this.batches.push(paths);
        this.mostInFlight = Math.max(this.mostInFlight, ++this.inFlight);
        await Promise.resolve();
        this.duringBatch?.(paths);
        this.inFlight--;
        return paths.map((path): NoteEmbeddingOutcome => {
          if (this.modelBroken) return { path, outcome: 'failed', error: 'model gone' };
          if (this.failing.has(path)) return { path, outcome: 'failed', error: 'unreadable' };
          if (this.blank.has(path)) return { path, outcome: 'skipped' };
          const row = this.rows.get(path);
          if (row) row.embedded = true;
          return { path, outcome: 'stored' };
        });
      },
      busyElsewhere: (path) => this.busy.has(path),
      modelUnavailable: () => this.modelBroken,
      pause: () => Promise.resolve(),
    };
  }
}

const notes = (n: number, prefix = 'n') => Array.from({ length: n }, (_, i) => `${prefix}${i + 1}.md`);

function track(queue: ReturnType<typeof createEmbeddingCatchUp>) {
  const seen: CatchUpProgress[] = [];
  queue.subscribe(() => seen.push(queue.progress()));
  return seen;
}

describe('background embedding of rows without an embedding', () => {
  it('embeds every missing row in small batches, newest first, and reports its progress', async () => {
    const index = new FakeIndex();
    index.write(...notes(10));
    index.rows.get('n3.md')!.embedded = true;
    const queue = createEmbeddingCatchUp(index.deps(), 4);
    const seen = track(queue);
    queue.poke();
    await queue.idle();
    expect(index.batches).toEqual([['n10.md', 'n9.md', 'n8.md', 'n7.md'], ['n6.md', 'n5.md', 'n4.md', 'n2.md'], ['n1.md']]);
    expect(index.missing()).toEqual([]);
    expect(seen).toEqual([
      { done: 0, total: 9 },
      { done: 4, total: 9 },
      { done: 8, total: 9 },
      { done: 9, total: 9 },
      { done: 0, total: 0 },
    ]);
    // One look at the start and one that finds nothing left.
    expect(index.listCalls).toBe(2);
  });

  it('a poke while running looks again before the next batch: rows that arrived meanwhile go first', async () => {
    const index = new FakeIndex();
    index.write(...notes(6));
    const queue = createEmbeddingCatchUp(index.deps(), 2);
    const seen = track(queue);
    index.duringBatch = (batch) => {
      if (batch[0] !== 'n6.md') return;
      // A pack install writes two notes while the first batch is embedding, and the listing pokes.
      index.write('pack/a.md', 'pack/b.md');
      queue.poke();
    };
    queue.poke();
    await queue.idle();
    expect(index.batches).toEqual([
      ['n6.md', 'n5.md'],
      ['pack/b.md', 'pack/a.md'],
      ['n4.md', 'n3.md'],
      ['n2.md', 'n1.md'],
    ]);
    expect(seen.slice(0, 3)).toEqual([
      { done: 0, total: 6 },
      { done: 2, total: 6 },
      { done: 2, total: 8 },
    ]);
    expect(seen.at(-2)).toEqual({ done: 8, total: 8 });
    expect(index.missing()).toEqual([]);
  });

  it('a stopped queue ends after its batch; a new one (the next start) embeds only what is still missing', async () => {
    const index = new FakeIndex();
    index.write(...notes(7));
    const first = createEmbeddingCatchUp(index.deps(), 3);
    index.duringBatch = () => first.stop();
    first.poke();
    await first.idle();
    expect(index.batches).toEqual([['n7.md', 'n6.md', 'n5.md']]);
    expect(first.progress()).toEqual({ done: 0, total: 0 });

    index.duringBatch = null;
    const second = createEmbeddingCatchUp(index.deps(), 3);
    second.poke();
    await second.idle();
    expect(index.batches.slice(1)).toEqual([['n4.md', 'n3.md', 'n2.md'], ['n1.md']]);
    expect(index.missing()).toEqual([]);
    // A stopped queue ignores later pokes.
    first.poke();
    await first.idle();
    expect(index.batches).toHaveLength(3);
  });

  it('failed, blank and superseded notes are not tried again in this run and never hold up the rest', async () => {
    const index = new FakeIndex();
    index.write(...notes(6));
    index.failing.add('n5.md');
    index.blank.add('n4.md');
    // Another caller (a save in the editor) is embedding n2 right now; its own result counts.
    index.busy.add('n2.md');
    const queue = createEmbeddingCatchUp(index.deps(), 2);
    queue.poke();
    await queue.idle();
    expect(index.batches).toEqual([['n6.md', 'n5.md'], ['n4.md', 'n3.md'], ['n1.md']]);
    expect(index.missing()).toEqual(['n5.md', 'n4.md', 'n2.md']);
    // A later poke (the next listing) does not walk the notes that failed in this page again.
    queue.poke();
    await queue.idle();
    expect(index.batches).toHaveLength(3);

    // A note changed after its embedding was stored is indexed again, and is embedded again.
    index.write('n6.md');
    queue.poke();
    await queue.idle();
    expect(index.batches.at(-1)).toEqual(['n6.md']);
    // In a new session the failed and blank ones are tried once more.
    index.failing.clear();
    const next = createEmbeddingCatchUp(index.deps(), 2);
    next.poke();
    await next.idle();
    expect(index.batches.at(-1)).toEqual(['n5.md', 'n4.md']);
    expect(index.missing()).toEqual(['n4.md', 'n2.md']);
  });

  it.each([
    ['the model cannot load', (i: FakeIndex) => (i.modelBroken = true), [['n5.md', 'n4.md']]],
    [
      'nothing is embedded in this page at all',
      (i: FakeIndex) => {
        const deps = i.deps();
        i.deps = () => ({ ...deps, indexBatch: async (p) => (i.batches.push(p), []) });
      },
      [['n5.md', 'n4.md']],
    ],
  ])('stops after one batch when %s', async (_name, breakIt, batches) => {
    const index = new FakeIndex();
    index.write(...notes(5));
    breakIt(index);
    const queue = createEmbeddingCatchUp(index.deps(), 2);
    queue.poke();
    await queue.idle();
    expect(index.batches).toEqual(batches);
    expect(queue.progress()).toEqual({ done: 0, total: 0 });
  });

  it('a failed look at the index ends the run; the next poke tries again', async () => {
    const index = new FakeIndex();
    index.write(...notes(2));
    index.listFails = true;
    const queue = createEmbeddingCatchUp(index.deps(), 4);
    queue.poke();
    await queue.idle();
    expect(index.batches).toEqual([]);
    index.listFails = false;
    queue.poke();
    await queue.idle();
    expect(index.batches).toEqual([['n2.md', 'n1.md']]);
  });

  it('indexAll walks the notes given up on too and settles with every outcome of the run', async () => {
    const index = new FakeIndex();
    index.write(...notes(3));
    index.failing.add('n2.md');
    const queue = createEmbeddingCatchUp(index.deps(), 2);
    queue.poke();
    await queue.idle();
    expect(index.missing()).toEqual(['n2.md']);
    index.failing.clear();
    index.write('n4.md');
    const outcomes = await queue.indexAll();
    expect(index.batches.slice(2)).toEqual([['n4.md', 'n2.md']]);
    expect(outcomes).toEqual([
      { path: 'n4.md', outcome: 'stored' },
      { path: 'n2.md', outcome: 'stored' },
    ]);
    expect(index.missing()).toEqual([]);
    // A later run's outcomes are not added to a settled call's list.
    index.write('n5.md');
    queue.poke();
    await queue.idle();
    expect(outcomes).toHaveLength(2);
  });

  it.each([
    [0, 1],
    [1, 2],
  ])('with %i batches handed over ahead, %i run at once and every row is embedded once, in order', async (ahead, most) => {
    const index = new FakeIndex();
    index.write(...notes(7));
    const queue = createEmbeddingCatchUp(index.deps(), 2, ahead);
    const seen = track(queue);
    queue.poke();
    await queue.idle();
    expect(index.batches).toEqual([['n7.md', 'n6.md'], ['n5.md', 'n4.md'], ['n3.md', 'n2.md'], ['n1.md']]);
    expect(index.mostInFlight).toBe(most);
    expect(index.missing()).toEqual([]);
    expect(seen).toEqual([
      { done: 0, total: 7 },
      { done: 2, total: 7 },
      { done: 4, total: 7 },
      { done: 6, total: 7 },
      { done: 7, total: 7 },
      { done: 0, total: 0 },
    ]);
  });

  it('with a batch ahead, a poke looks again once the batch already handed over is done', async () => {
    const index = new FakeIndex();
    index.write(...notes(6));
    const queue = createEmbeddingCatchUp(index.deps(), 2, 1);
    index.duringBatch = (batch) => {
      if (batch[0] !== 'n6.md') return;
      index.write('pack/a.md');
      queue.poke();
    };
    queue.poke();
    await queue.idle();
    expect(index.batches).toEqual([['n6.md', 'n5.md'], ['n4.md', 'n3.md'], ['pack/a.md', 'n2.md'], ['n1.md']]);
    expect(index.missing()).toEqual([]);
  });

  it('with a batch ahead, a stop ends the run without counting what was in flight', async () => {
    const index = new FakeIndex();
    index.write(...notes(7));
    const queue = createEmbeddingCatchUp(index.deps(), 2, 1);
    index.duringBatch = () => queue.stop();
    queue.poke();
    await queue.idle();
    expect(index.batches).toEqual([
      ['n7.md', 'n6.md'],
      ['n5.md', 'n4.md'],
    ]);
    expect(queue.progress()).toEqual({ done: 0, total: 0 });
  });

  it.each([
    [{ done: 120, total: 2400 }, 'Indexing 120 of 2,400 notes for meaning search\u2026'],
    [{ done: 0, total: 1 }, 'Indexing 0 of 1 note for meaning search\u2026'],
  ])('progress %o reads %s', (progress, text) => {
    expect(catchUpProgressText(progress)).toBe(text);
  });
});
