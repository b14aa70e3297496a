// Meaning search only finds notes whose row holds an embedding, and a row loses it whenever the
// note is indexed again: by a save, a pack install, an import, or a listing that picked up a change
// made outside the program. This queue fills those rows in the background, a few notes at a time
// through the embedding worker, newest rows first, each batch's vectors stored together. It keeps
// no list of its own between runs: the index says which rows still lack an embedding, so a run
// stopped by closing the program simply continues from what is still missing the next time.
import { callCommand } from '../../shell/callCommand';
import { isDesktopShell } from '../../shell/window/platform';
import { getEmbeddingModelState, getNoteEmbeddingState, indexNoteEmbeddingsTogether, normalizeNotePath, type NoteEmbeddingOutcome } from './embeddingClient';

/** How far the current run has come; `total` is 0 while nothing is being caught up. */
export interface CatchUpProgress {
  done: number;
  total: number;
}

export interface CatchUpDeps {
  /** The vault's rows without an embedding, most recently updated first. */
  listMissing(limit: number): Promise<string[]>;
  indexBatch(paths: string[]): Promise<NoteEmbeddingOutcome[]>;
  /** True when another caller of this page is already embedding the note. */
  busyElsewhere(path: string): boolean;
  /** True once the model cannot run in this page; every further note would fail the same way. */
  modelUnavailable(): boolean;
  /** Resolves when the next batch may start; gives typing and drawing the page in between. */
  pause(): Promise<void>;
}

export interface EmbeddingCatchUp {
  /** Something may have left rows without an embedding: look again before the next batch. */
  poke(): void;
  /** Ends the run after the batch in flight; its results are no longer counted. */
  stop(): void;
  /**
   * Embeds every row still missing one, the notes this page gave up on included, and settles
   * with what became of each note once the queue is idle. The user's "Index missing" runs here,
   * so its progress is the one the search box shows.
   */
  indexAll(): Promise<NoteEmbeddingOutcome[]>;
  progress(): CatchUpProgress;
  subscribe(listener: () => void): () => void;
  /** Settles when the queue has nothing left to do (for tests and benches). */
  idle(): Promise<void>;
}

export const CATCH_UP_BATCH = 4;
// The page's own queue keeps one batch handed over ahead: with several workers, one batch's
// slowest note would otherwise leave the others idle until it ends.
export const CATCH_UP_AHEAD = 1;
// The command's own cap; a larger backlog is fetched again once this much is done.
export const CATCH_UP_FETCH_LIMIT = 20_000;

const IDLE: CatchUpProgress = { done: 0, total: 0 };

/**
 * `ahead` batches are handed over before the oldest one settles, so the embedding workers always
 * have the next notes while a batch's last note runs, its vectors are stored and the page gets
 * its pause; a poke or a stop then takes effect after those too.
 */
export function createEmbeddingCatchUp(deps: CatchUpDeps, batchSize = CATCH_UP_BATCH, ahead = 0): EmbeddingCatchUp {
  const listeners = new Set<() => void>();
  // Notes this page could not embed (failed, nothing to embed, or taken over by a newer request
  // that will store its own result): tried again only in a later session.
  const givenUp = new Set<string>();
  let queue: string[] = [];
  let stale = true;
  let running: Promise<void> | null = null;
  let stopped = false;
  let current: CatchUpProgress = IDLE;
  // The outcome lists of the `indexAll` calls still waiting for the queue to be idle.
  const collectors = new Set<NoteEmbeddingOutcome[]>();

  const publish = (next: CatchUpProgress) => {
    if (next.done === current.done && next.total === current.total) return;
    current = next;
    for (const l of [...listeners]) l();
  };

  const fresh = (paths: readonly string[]): string[] => {
    const out: string[] = [];
    const seen = new Set<string>();
    for (const p of paths) {
      const path = normalizeNotePath(p);
      if (!path || seen.has(path) || givenUp.has(path) || deps.busyElsewhere(path)) continue;
      seen.add(path);
      out.push(path);
    }
    return out;
  };

  async function run(): Promise<void> {
    let done = 0;
    // The batches handed over and not yet settled, oldest first.
    const inFlight: { batch: string[]; outcomes: Promise<NoteEmbeddingOutcome[]> }[] = [];
    const waitingNotes = () => queue.length + inFlight.reduce((n, f) => n + f.batch.length, 0);
    // Counts the oldest batch in; false once the run is to end.
    const settleOldest = async (): Promise<boolean> => {
      const { batch, outcomes: settling } = inFlight.shift()!;
      const outcomes = await settling;
      for (const c of collectors) c.push(...outcomes);
      if (stopped) return false;
      // Outside the desktop shell nothing is embedded at all; stop instead of walking the list.
      if (outcomes.length === 0) return false;
      const stored = new Set(outcomes.filter((o) => o.outcome === 'stored').map((o) => normalizeNotePath(o.path)));
      for (const path of batch) if (!stored.has(path)) givenUp.add(path);
      done += batch.length;
      publish({ done, total: done + waitingNotes() });
      return !deps.modelUnavailable();
    };
    try {
      while (!stopped) {
        if (stale || queue.length === 0) {
          // A listing now would name the notes still in flight as missing: they end first.
          while (inFlight.length > 0) if (!(await settleOldest())) return;
          stale = false;
          const listed = await deps.listMissing(CATCH_UP_FETCH_LIMIT);
          if (stopped) return;
          queue = fresh(Array.isArray(listed) ? listed : []);
          if (queue.length === 0) return;
          publish({ done, total: done + queue.length });
        }
        const batch = queue.splice(0, batchSize);
        inFlight.push({ batch, outcomes: deps.indexBatch(batch) });
        if (inFlight.length <= ahead) continue;
        if (!(await settleOldest())) return;
        await deps.pause();
      }
    } catch {
      // A failed listing of the missing rows ends this run; the next poke tries again.
    } finally {
      running = null;
      queue = [];
      publish(IDLE);
    }
  }

  const start = () => {
    if (!running && !stopped) running = run();
  };

  const idle = async () => {
    while (running) await running;
  };

  const poke = () => {
    stale = true;
    start();
  };

  return {
    poke,
    async indexAll() {
      givenUp.clear();
      const outcomes: NoteEmbeddingOutcome[] = [];
      collectors.add(outcomes);
      try {
        poke();
        await idle();
      } finally {
        collectors.delete(outcomes);
      }
      return outcomes;
    },
    stop() {
      stopped = true;
    },
    progress: () => current,
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    idle,
  };
}

const pauseForPage = () => new Promise<void>((resolve) => setTimeout(resolve, 16));

/** The queue for one vault of this page, over the real commands and the page's embedding worker. */
export function vaultEmbeddingCatchUp(vaultRoot: string): EmbeddingCatchUp {
  return createEmbeddingCatchUp(
    {
      listMissing: (limit) => callCommand<'list_vault_paths_missing_embeddings', string[]>('list_vault_paths_missing_embeddings', { vaultRoot, limit }),
      // A batch's vectors go to the index in one transaction, which keeps a search's warm vectors.
      indexBatch: (paths) => indexNoteEmbeddingsTogether(vaultRoot, paths),
      busyElsewhere: (path) => {
        const state = getNoteEmbeddingState(path)?.state;
        return state === 'queued' || state === 'embedding';
      },
      modelUnavailable: () => getEmbeddingModelState().phase === 'failed',
      pause: pauseForPage,
    },
    CATCH_UP_BATCH,
    CATCH_UP_AHEAD,
  );
}

// The page follows one vault at a time; the sidebar's progress line reads this one.
let active: { root: string; queue: EmbeddingCatchUp; unsubscribe: () => void } | null = null;
const pageListeners = new Set<() => void>();
let pageProgress: CatchUpProgress = IDLE;

function setPageProgress(next: CatchUpProgress) {
  pageProgress = next;
  for (const l of [...pageListeners]) l();
}

/** Points the page's queue at a vault (or none) and looks for missing rows again. */
export function catchUpVaultEmbeddings(vaultRoot: string | null): void {
  const root = vaultRoot?.trim() || null;
  if (!isDesktopShell()) return;
  if (active && active.root !== root) {
    active.queue.stop();
    active.unsubscribe();
    active = null;
    setPageProgress(IDLE);
  }
  if (!root) return;
  if (!active) {
    const queue = vaultEmbeddingCatchUp(root);
    const unsubscribe = queue.subscribe(() => setPageProgress(queue.progress()));
    active = { root, queue, unsubscribe };
  }
  active.queue.poke();
}

/** "Index missing": runs the vault's queue over every row without an embedding. */
export async function indexMissingEmbeddings(vaultRoot: string): Promise<NoteEmbeddingOutcome[]> {
  const root = vaultRoot.trim();
  if (!isDesktopShell() || !root) return [];
  catchUpVaultEmbeddings(root);
  return active ? active.queue.indexAll() : [];
}

export function getCatchUpProgress(): CatchUpProgress {
  return pageProgress;
}

export function subscribeCatchUpProgress(listener: () => void): () => void {
  pageListeners.add(listener);
  return () => void pageListeners.delete(listener);
}

export function catchUpProgressText({ done, total }: CatchUpProgress): string {
  const n = (v: number) => v.toLocaleString('en-US');
  return `Indexing ${n(done)} of ${n(total)} ${total === 1 ? 'note' : 'notes'} for meaning search\u2026`;
}
