// Which sentence model the embedding worker loads and from where, fixed when the front end is
// built. An empty host leaves the runtime's own remote model host in force.
export interface EmbeddingModelSettings {
  modelId: string;
  revision: string;
  host: string;
}

export const DEFAULT_EMBEDDING_MODEL_ID = 'Xenova/all-MiniLM-L6-v2';
export const DEFAULT_EMBEDDING_MODEL_REVISION = 'main';

export function embeddingModelSettingsFrom(env: {
  VITE_EMBEDDING_MODEL_ID?: string;
  VITE_EMBEDDING_MODEL_REVISION?: string;
  VITE_EMBEDDING_MODEL_HOST?: string;
}): EmbeddingModelSettings {
  const host = (env.VITE_EMBEDDING_MODEL_HOST ?? '').trim();
  return {
    modelId: (env.VITE_EMBEDDING_MODEL_ID ?? '').trim() || DEFAULT_EMBEDDING_MODEL_ID,
    revision: (env.VITE_EMBEDDING_MODEL_REVISION ?? '').trim() || DEFAULT_EMBEDDING_MODEL_REVISION,
    // The runtime joins the host and the path template by plain concatenation.
    host: host && !host.endsWith('/') ? `${host}/` : host,
  };
}

/**
 * Threads for the model runtime in the desktop window: half the cores, at most four, where memory
 * can be shared with worker threads. The threads share one session and its heap, so each costs
 * the web process only its own small worker heap (about 500 MB through a catch-up with four
 * threads, as with two), and four embedded about 1.5 times as fast as two. One where memory
 * cannot be shared, or on fewer than four cores.
 */
export function runtimeThreadCount(cores: number | undefined, canShareMemory: boolean): number {
  if (!canShareMemory || !cores || !Number.isFinite(cores)) return 1;
  return Math.max(1, Math.min(4, Math.floor(cores / 2)));
}

/** How many embedding workers the page may run at once, and the runtime threads of each. */
export interface EmbeddingPoolShape {
  workers: number;
  threads: number;
}

/**
 * The most workers the page runs, whatever the core count: each holds its own session (its
 * WebAssembly heap, about 78 MB, never shrinks while it lives) and its own JavaScript heap and
 * compiled runtime, about 220 MB of the browser's page process in all while it lives.
 */
export const MAX_EMBEDDING_WORKERS = 6;

/** The page setting a benchmark uses to try another shape, as "3" or "2x2" (workers x threads). */
export const EMBEDDING_POOL_SETTING = 'quillstack.embeddingWorkers';

/**
 * Notes are independent, and the runtime's intra-op threads scale poorly on one 512-token note
 * (each thread is also a worker with its own heap), so the loopback page runs several sessions of
 * one thread each, one note per session: all the cores but two, which are left to the page, the
 * back end and the rest of the machine; one worker on three cores or fewer. On eight cores six
 * workers embedded 0.77 to 0.87 times the threaded floor against 0.65 to 0.68 times with four,
 * key to paint at p95 mostly within 50 ms with either; the extra workers end a few seconds after
 * the catch-up, and their memory with them.
 * The desktop window runs one worker on `runtimeThreadCount` threads: its web process holds every
 * worker of the page, and a second session takes its peak through a catch-up from about 620 MB
 * (one worker of four threads) to 840 MB (two of two threads), for about 15 % more notes a second,
 * over the 600 MB it must stay under. `chosen` is the page setting above; a shape it cannot give is
 * ignored, and more than one thread needs memory shared with the runtime's threads.
 */
export function embeddingPoolShape(cores: number | undefined, canShareMemory: boolean, inDesktopWindow: boolean, chosen?: string | null): EmbeddingPoolShape {
  const known = cores && Number.isFinite(cores) && cores > 0 ? Math.floor(cores) : 1;
  const m = /^\s*(\d+)\s*(?:x\s*(\d+))?\s*$/.exec(chosen ?? '');
  if (m) {
    const workers = Number(m[1]);
    const threads = m[2] === undefined ? 1 : Number(m[2]);
    if (workers >= 1 && workers <= 8 && threads >= 1 && threads <= known && (threads === 1 || canShareMemory)) return { workers, threads };
  }
  if (inDesktopWindow) return { workers: 1, threads: runtimeThreadCount(cores, canShareMemory) };
  return { workers: Math.max(1, Math.min(MAX_EMBEDDING_WORKERS, known - 2)), threads: 1 };
}
