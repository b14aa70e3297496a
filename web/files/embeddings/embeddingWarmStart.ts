// The first meaning search after a start would otherwise wait for the model's session, which
// takes seconds to make (most of all in the desktop window). Once a vault is open and the page is
// idle, the session is made ahead of the first query, but only when the model's files are already
// in the browser's cache: a start never begins a download nobody asked for.
import { embeddingWorkerStarted, warmEmbeddingModel } from './embeddingClient';
import { embeddingModelSettingsFrom } from './embeddingModelSettings';

export interface WarmStartDeps {
  /** Runs `run` once the page has nothing more pressing to do. */
  whenIdle(run: () => void): void;
  /** True when the model's files are in the cache, so its load downloads nothing. */
  modelCached(): Promise<boolean>;
  /** True once a worker already runs (a search or the catch-up started it). */
  started(): boolean;
  /** Starts the worker and its session. */
  warm(): void;
}

/** Called for each vault the page shows; warms the model at most once in the page's life. */
export function createWarmStart(deps: WarmStartDeps): (vaultRoot: string | null) => void {
  let done = false;
  const asked = new Set<string>();
  const attempt = async () => {
    if (done) return;
    if (deps.started()) {
      done = true;
      return;
    }
    let cached = false;
    try {
      cached = await deps.modelCached();
    } catch {
      // A cache the page may not read counts as empty.
    }
    if (!cached || done) return;
    done = true;
    if (!deps.started()) deps.warm();
  };
  return (vaultRoot) => {
    const root = vaultRoot?.trim();
    if (!root || done || asked.has(root)) return;
    asked.add(root);
    deps.whenIdle(() => void attempt());
  };
}

// The runtime's browser cache, keyed by each file's address on the model host.
const MODEL_CACHE = 'transformers-cache';

async function modelFilesCached(): Promise<boolean> {
  if (typeof caches === 'undefined') return false;
  if (!(await caches.has(MODEL_CACHE))) return false;
  const { modelId, revision } = embeddingModelSettingsFrom(import.meta.env);
  const modelPath = `/${modelId}/resolve/${encodeURIComponent(revision)}/onnx/`;
  const keys = await (await caches.open(MODEL_CACHE)).keys();
  return keys.some((request) => {
    const url = new URL(request.url);
    return url.pathname.includes(modelPath) && url.pathname.endsWith('.onnx');
  });
}

function afterIdle(run: () => void): void {
  if (typeof globalThis.requestIdleCallback === 'function') globalThis.requestIdleCallback(() => run(), { timeout: 1000 });
  else setTimeout(run, 200);
}

/** The page's warm start over its own worker and the runtime's cache. */
export const warmEmbeddingsWhenIdle = createWarmStart({
  whenIdle: afterIdle,
  modelCached: modelFilesCached,
  started: embeddingWorkerStarted,
  warm: warmEmbeddingModel,
});
