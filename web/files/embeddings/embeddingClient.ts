// The page's side of meaning search: the background workers that run the sentence model, the
// stores that tell the page how the model load and each note's embedding stand, and the
// operations that embed a text or a note and hand the vector to the back end.
import { callCommand } from '../../shell/callCommand';
import { isDesktopShell, isDesktopWindow } from '../../shell/window/platform';
import { errorMessageText as errorText } from '../../shell/errorText';
import { embeddingInputText } from './embeddingInput';
import { EMBEDDING_POOL_SETTING, embeddingPoolShape, type EmbeddingPoolShape } from './embeddingModelSettings';

export type EmbeddingModelPhase = 'idle' | 'downloading' | 'ready' | 'failed';

export interface EmbeddingModelState {
  phase: EmbeddingModelPhase;
  progressPct: number;
  detail?: string;
}

export type NoteEmbeddingStateName = 'queued' | 'embedding' | 'indexed' | 'failed';

export interface NoteEmbeddingState {
  state: NoteEmbeddingStateName;
  updatedAt: number;
  error?: string;
}

/** What happened to one note of `indexNoteEmbeddings`. */
export type NoteEmbeddingOutcome =
  { path: string; outcome: 'stored' } | { path: string; outcome: 'skipped' } | { path: string; outcome: 'failed'; error: string };

export { MODEL_HOST_UNREACHABLE_TEXT } from './embeddingTexts';
export { EMBEDDING_TEXT_LIMIT, embeddingInputText } from './embeddingInput';

export const MODEL_DOWNLOAD_FAILED_TEXT = 'Could not download AI model.';
export const EMBEDDING_UNAVAILABLE_TEXT = 'Could not compute embedding (empty text or embedding model unavailable).';
const WORKER_BROKEN_TEXT = 'The embedding worker stopped.';

type Listener = () => void;

let modelState: EmbeddingModelState = { phase: 'idle', progressPct: 0 };
const modelListeners = new Set<Listener>();
const noteStates = new Map<string, NoteEmbeddingState>();
const noteListeners = new Set<Listener>();

// The workers that run the model, one session each. Notes are independent, so a catch-up of
// thousands of notes keeps several busy at once, one note each; a query goes at once to the
// worker whose note started first (or to a free one), so it waits for at most the one note
// already running there. The first worker lives for the page's life and answers queries; the
// others start once the first has loaded the model (so its files come from the browser's cache
// and the page shows one download) and end a little after no notes are left to give them,
// since a session's heap never shrinks while its worker lives.
interface Slot {
  worker: Worker;
  first: boolean;
  /** True once this worker's session is made: a query sent to it does not wait for a load. */
  loaded: boolean;
  /** The note this worker is running, and when it was posted. */
  note: { id: number; since: number } | null;
  /** Every request posted to this worker and not yet answered, with its text. */
  held: Map<number, string>;
  retire: ReturnType<typeof setTimeout> | null;
  /** Started ahead of any text with the model's files cached: its load downloads nothing to show. */
  quiet: boolean;
}

const slots: Slot[] = [];
// Once a worker itself has failed the pool answers nothing more, so later requests fail at once.
let workerFailure: Error | null = null;
let nextRequestId = 1;
const pending = new Map<number, { resolve(v: number[]): void; reject(e: Error): void }>();
const notesWaiting: { id: number; text: string }[] = [];
// The newest request per note: an answer for an older one must not overwrite its result.
const latestRequest = new Map<string, number>();
/** How long an extra worker stays once no note waits: the catch-up's batches follow each other. */
export const EXTRA_WORKER_LINGER_MS = 5000;

/**
 * With a pool of one worker (the desktop window's), for this long after a query the worker takes
 * no note: a person types a search a key at a time, each key's query is answered in turn, and the
 * next one then runs at once instead of behind the note the catch-up would have given the worker
 * meanwhile, so the catch-up waits while the person searches. A larger pool goes on with its
 * notes: a query there waits for at most the one note that has run longest of several, and
 * answering every key's query at once made the loopback page's key to paint two to four times
 * slower at p95.
 */
export const QUERY_FIRST_MS = 1000;
let searching: ReturnType<typeof setTimeout> | null = null;

function notify(listeners: Set<Listener>): void {
  for (const l of [...listeners]) l();
}

function setModelState(next: EmbeddingModelState): void {
  modelState = next;
  notify(modelListeners);
}

export function getEmbeddingModelState(): EmbeddingModelState {
  return modelState;
}

export function subscribeEmbeddingModelState(listener: Listener): () => void {
  modelListeners.add(listener);
  return () => void modelListeners.delete(listener);
}

export function normalizeNotePath(path: string): string {
  return path.trim().replace(/\\/g, '/');
}

export function getNoteEmbeddingState(path: string): NoteEmbeddingState | null {
  const key = normalizeNotePath(path);
  if (!key) return null;
  return noteStates.get(key) ?? null;
}

export function setNoteEmbeddingState(path: string, state: NoteEmbeddingStateName, error?: string): void {
  const key = normalizeNotePath(path);
  if (!key) return;
  const record: NoteEmbeddingState = { state, updatedAt: Date.now() };
  const trimmed = error?.trim();
  if (trimmed) record.error = trimmed;
  noteStates.set(key, record);
  notify(noteListeners);
}

export function subscribeNoteEmbeddingState(listener: Listener): () => void {
  noteListeners.add(listener);
  return () => void noteListeners.delete(listener);
}

/** The runtime's progress as a whole percentage; anything that is not a number reads as 0. */
export function roundProgress(progress: unknown): number {
  const n = typeof progress === 'number' && Number.isFinite(progress) ? Math.round(progress) : 0;
  return Math.min(100, Math.max(0, n));
}

function poolShape(): EmbeddingPoolShape {
  let chosen: string | null = null;
  try {
    chosen = globalThis.localStorage?.getItem(EMBEDDING_POOL_SETTING) ?? null;
  } catch {
    // Storage the page may not read leaves the usual shape.
  }
  return embeddingPoolShape(globalThis.navigator?.hardwareConcurrency, typeof SharedArrayBuffer === 'function', isDesktopWindow(), chosen);
}
let shape: EmbeddingPoolShape | null = null;

function cancelRetire(slot: Slot): void {
  if (slot.retire !== null) clearTimeout(slot.retire);
  slot.retire = null;
}

function endSlot(slot: Slot): void {
  cancelRetire(slot);
  const at = slots.indexOf(slot);
  if (at >= 0) slots.splice(at, 1);
  slot.worker.terminate();
}

// An extra worker with nothing to do ends after a while; so does any worker once the pool has
// failed, except the first, which holds the failure the page reads.
function retireIfIdle(slot: Slot): void {
  if (slot.first || slot.note || slot.held.size > 0) return;
  if (workerFailure) {
    endSlot(slot);
    return;
  }
  if (notesWaiting.length > 0 || slot.retire !== null) return;
  slot.retire = setTimeout(() => {
    slot.retire = null;
    if (!slot.note && slot.held.size === 0 && notesWaiting.length === 0) endSlot(slot);
  }, EXTRA_WORKER_LINGER_MS);
}

function post(slot: Slot, message: { id: number; text: string }): void {
  cancelRetire(slot);
  slot.held.set(message.id, message.text);
  slot.worker.postMessage(message);
}

// Gives each worker without a note the next waiting one, and starts more workers while notes
// still wait and the model has loaded; a pool of one leaves its worker free while a person searches.
function postNotes(): void {
  if (workerFailure) return;
  const wanted = shape?.workers ?? 1;
  while (notesWaiting.length > 0) {
    let slot = slots.find((s) => !s.note);
    if (!slot && slots.length < wanted && modelState.phase === 'ready') slot = startWorker(false);
    if (!slot) break;
    if (searching !== null && wanted === 1 && slot.loaded) break;
    const next = notesWaiting.shift()!;
    slot.note = { id: next.id, since: performance.now() };
    post(slot, next);
  }
}

// A loaded worker without a note, else the loaded worker whose note has run longest (the first
// worker if none has loaded yet): at most one note is ahead of the query there.
function queryWorker(): Slot {
  const loaded = slots.filter((s) => s.loaded);
  const candidates = loaded.length > 0 ? loaded : [slots[0]];
  const free = candidates.filter((s) => !s.note);
  if (free.length > 0) return free.reduce((a, b) => (b.held.size < a.held.size ? b : a));
  return candidates.reduce((a, b) => (b.note!.since < a.note!.since ? b : a));
}

function rejectHeld(slot: Slot, failure: Error): void {
  for (const id of slot.held.keys()) {
    const request = pending.get(id);
    pending.delete(id);
    request?.reject(failure);
  }
  slot.held.clear();
  slot.note = null;
}

// A worker that broke fails what it held and every note still waiting, with its own text; the
// other workers finish what they run and then end.
function failWorker(slot: Slot, text: string): void {
  const failure = new Error(text);
  workerFailure = failure;
  rejectHeld(slot, failure);
  for (const waiting of notesWaiting.splice(0)) {
    const request = pending.get(waiting.id);
    pending.delete(waiting.id);
    request?.reject(failure);
  }
  if (!slot.first) endSlot(slot);
  for (const other of [...slots]) retireIfIdle(other);
  setModelState({ phase: 'failed', progressPct: 0, detail: text });
}

// An extra worker that could not load the model (the web process short of memory, say) ends, and
// what it held goes to the others; the pool stays at the workers that did load.
function lostExtraWorker(slot: Slot): void {
  const held = [...slot.held.entries()];
  const note = slot.note?.id;
  slot.held.clear();
  slot.note = null;
  endSlot(slot);
  if (shape) shape = { ...shape, workers: Math.max(1, slots.length) };
  notesWaiting.unshift(...held.filter(([id]) => id === note).map(([id, text]) => ({ id, text })));
  for (const [id, text] of held) if (id !== note) post(queryWorker(), { id, text });
  postNotes();
}

function onWorkerMessage(slot: Slot, data: unknown): void {
  if (!data || typeof data !== 'object') return;
  const msg = data as Record<string, unknown>;
  switch (msg.type) {
    case 'modelProgress': {
      // The extra workers load what the first already did: the page shows the first one's load.
      // Other files may still report progress after the load has ended one way or the other.
      if (!slot.first || slot.quiet || modelState.phase === 'ready' || modelState.phase === 'failed') return;
      const status = typeof msg.status === 'string' ? msg.status : '';
      const file = typeof msg.file === 'string' ? msg.file : '';
      setModelState({ phase: 'downloading', progressPct: roundProgress(msg.progress), detail: status || file });
      return;
    }
    case 'modelReady':
      slot.loaded = true;
      if (slot.first) {
        setModelState({ phase: 'ready', progressPct: 100 });
        postNotes();
      }
      return;
    case 'modelError': {
      if (!slot.first) {
        lostExtraWorker(slot);
        return;
      }
      const text = typeof msg.error === 'string' && msg.error ? msg.error : MODEL_DOWNLOAD_FAILED_TEXT;
      setModelState({ phase: 'failed', progressPct: 0, detail: text });
      return;
    }
  }
  if (typeof msg.id !== 'number') return;
  const id = msg.id;
  slot.held.delete(id);
  if (slot.note?.id === id) slot.note = null;
  // An answer settles its request wherever it waits.
  const waiting = notesWaiting.findIndex((n) => n.id === id);
  if (waiting >= 0) notesWaiting.splice(waiting, 1);
  postNotes();
  retireIfIdle(slot);
  const request = pending.get(id);
  if (!request) return;
  pending.delete(id);
  if ('embedding' in msg) request.resolve(msg.embedding as number[]);
  else request.reject(new Error(typeof msg.error === 'string' ? msg.error : String(msg.error)));
}

function workerEventText(event: Event): string {
  const message = (event as ErrorEvent).message;
  if (typeof message === 'string' && message.trim()) return message.trim();
  return event.type === 'messageerror' ? 'The embedding worker sent a message that could not be read.' : WORKER_BROKEN_TEXT;
}

function startWorker(first: boolean): Slot {
  shape ??= poolShape();
  const worker = new Worker(new URL('./embedding.worker.ts', import.meta.url), { type: 'module', name: 'embedding' });
  const slot: Slot = { worker, first, loaded: false, note: null, held: new Map(), retire: null, quiet: false };
  worker.addEventListener('message', (e: MessageEvent) => onWorkerMessage(slot, e.data));
  const broken = (e: Event) => {
    e.preventDefault();
    if (slots.includes(slot)) failWorker(slot, workerEventText(e));
  };
  worker.addEventListener('error', broken);
  worker.addEventListener('messageerror', broken);
  if (shape.threads > 1) worker.postMessage({ type: 'threads', count: shape.threads });
  slots.push(slot);
  return slot;
}

function request(text: string, lane: 'query' | 'note'): Promise<number[] | null> {
  if (!isDesktopShell()) return Promise.resolve(null);
  const trimmed = text.trim();
  if (!trimmed) return Promise.resolve(null);
  if (workerFailure) return Promise.reject(workerFailure);
  if (slots.length === 0) startWorker(true);
  // The worker loads the model again for a request after a failed load; the page shows the new
  // attempt instead of the old failure.
  if (modelState.phase === 'failed') setModelState({ phase: 'idle', progressPct: 0 });
  const id = nextRequestId++;
  return new Promise<number[]>((resolve, reject) => {
    pending.set(id, { resolve, reject });
    if (lane === 'query') {
      post(queryWorker(), { id, text: trimmed });
      if (searching !== null) clearTimeout(searching);
      searching = setTimeout(() => {
        searching = null;
        postNotes();
      }, QUERY_FIRST_MS);
    } else {
      notesWaiting.push({ id, text: trimmed });
      postNotes();
    }
  });
}

/**
 * Starts the first worker and has it make its session now, before any text: the first search
 * after a start then finds the model ready. A text sent while the session is being made waits
 * for that same load in the worker. Nothing happens once a worker runs. Only for a model whose
 * files are cached: the load's progress is not shown as a download.
 */
export function warmEmbeddingModel(): void {
  if (!isDesktopShell() || workerFailure || slots.length > 0) return;
  const slot = startWorker(true);
  slot.quiet = true;
  slot.worker.postMessage({ type: 'load' });
}

/** True once a worker of this page runs (a search, the catch-up or `warmEmbeddingModel` started it). */
export function embeddingWorkerStarted(): boolean {
  return slots.length > 0;
}

/** The embedding of a text the user is waiting for, such as a search query: posted at once. */
export async function embedText(text: string): Promise<number[] | null> {
  return request(text, 'query');
}

function requestKey(vaultRoot: string, path: string): string {
  return `${vaultRoot}\u0000${normalizeNotePath(path)}`;
}

// A note's vector, computed and not yet stored.
interface EmbeddedNote {
  path: string;
  embedding: number[];
  /** True once a newer request for the same note has started: its result is the one to keep. */
  superseded(): boolean;
}

function isEmbedded(v: EmbeddedNote | NoteEmbeddingOutcome): v is EmbeddedNote {
  return 'embedding' in v;
}

function embeddingArgs(note: EmbeddedNote): { relativePath: string; embeddingJson: string } {
  return { relativePath: note.path, embeddingJson: JSON.stringify(Array.from(note.embedding)) };
}

// The note's vector, or what became of the note when there is none to store; rejects with the
// worker's failure.
async function embedNote(vaultRoot: string, path: string, fullText: string): Promise<EmbeddedNote | NoteEmbeddingOutcome> {
  const input = embeddingInputText(fullText);
  if (!input.trim()) return { path, outcome: 'skipped' };
  const key = requestKey(vaultRoot, path);
  const seq = (latestRequest.get(key) ?? 0) + 1;
  latestRequest.set(key, seq);
  const superseded = () => latestRequest.get(key) !== seq;

  setNoteEmbeddingState(path, 'embedding');
  let embedding: number[] | null;
  try {
    embedding = await request(input, 'note');
  } catch (e) {
    if (superseded()) return { path, outcome: 'skipped' };
    setNoteEmbeddingState(path, 'failed', errorText(e));
    throw e;
  }
  if (superseded()) return { path, outcome: 'skipped' };
  if (!embedding) {
    setNoteEmbeddingState(path, 'failed', EMBEDDING_UNAVAILABLE_TEXT);
    return { path, outcome: 'failed', error: EMBEDDING_UNAVAILABLE_TEXT };
  }
  return { path, embedding, superseded };
}

// Stores one note's vector on its own; rejects with the store's failure.
async function storeNote(vaultRoot: string, note: EmbeddedNote): Promise<NoteEmbeddingOutcome> {
  try {
    await callCommand('set_vault_document_embedding', { vaultRoot, ...embeddingArgs(note) });
  } catch (e) {
    if (!note.superseded()) setNoteEmbeddingState(note.path, 'failed', errorText(e));
    throw e;
  }
  if (!note.superseded()) setNoteEmbeddingState(note.path, 'indexed');
  return { path: note.path, outcome: 'stored' };
}

// The outcome of one note; rejects with the failure so that `indexNoteEmbedding` can pass it on.
async function embedAndStore(vaultRoot: string, path: string, fullText: string): Promise<NoteEmbeddingOutcome> {
  const embedded = await embedNote(vaultRoot, path, fullText);
  return isEmbedded(embedded) ? storeNote(vaultRoot, embedded) : embedded;
}

export async function indexNoteEmbedding(vaultRoot: string, path: string, fullText: string): Promise<void> {
  if (!isDesktopShell()) return;
  await embedAndStore(vaultRoot, path, fullText);
}

function uniquePaths(paths: string[]): string[] {
  const unique: string[] = [];
  for (const p of paths) {
    const trimmed = p.trim();
    if (trimmed && !unique.includes(trimmed)) unique.push(trimmed);
  }
  return unique;
}

// Reads a listed note and hands its text to `then`; a failure becomes the note's outcome.
async function eachNote<T>(
  vaultRoot: string,
  paths: string[],
  then: (path: string, text: string) => Promise<T | NoteEmbeddingOutcome>,
): Promise<(T | NoteEmbeddingOutcome)[]> {
  return Promise.all(
    uniquePaths(paths).map(async (path) => {
      setNoteEmbeddingState(path, 'queued');
      try {
        const text = await callCommand('read_vault_markdown_file', { vaultRoot, relativePath: path });
        return await then(path, text);
      } catch (e) {
        const error = errorText(e);
        if (getNoteEmbeddingState(path)?.state !== 'failed') setNoteEmbeddingState(path, 'failed', error);
        return { path, outcome: 'failed', error: getNoteEmbeddingState(path)?.error ?? error } as NoteEmbeddingOutcome;
      }
    }),
  );
}

/** Embeds every listed note at once; never rejects, and tells what became of each path. */
export async function indexNoteEmbeddings(vaultRoot: string, paths: string[]): Promise<NoteEmbeddingOutcome[]> {
  if (!isDesktopShell()) return [];
  return eachNote(vaultRoot, paths, (path, text) => embedAndStore(vaultRoot, path, text));
}

/**
 * As `indexNoteEmbeddings`, but the vectors are stored together in one transaction once every
 * listed note is embedded: the background catch-up's batches. A search during the catch-up then
 * keeps its vectors in memory instead of reading the whole index again after every note. When
 * the batch cannot be stored, each note is stored on its own, so one bad note fails alone.
 */
export async function indexNoteEmbeddingsTogether(vaultRoot: string, paths: string[]): Promise<NoteEmbeddingOutcome[]> {
  if (!isDesktopShell()) return [];
  const results = await eachNote(vaultRoot, paths, (path, text) => embedNote(vaultRoot, path, text));
  const ready = results.filter(isEmbedded).filter((note) => !note.superseded());
  const outcomes = new Map<EmbeddedNote, NoteEmbeddingOutcome>();
  if (ready.length > 0) {
    try {
      await callCommand('set_vault_document_embeddings', { vaultRoot, embeddings: ready.map(embeddingArgs) });
      for (const note of ready) {
        if (!note.superseded()) setNoteEmbeddingState(note.path, 'indexed');
        outcomes.set(note, { path: note.path, outcome: 'stored' });
      }
    } catch {
      for (const note of ready) {
        try {
          outcomes.set(note, await storeNote(vaultRoot, note));
        } catch (e) {
          outcomes.set(note, { path: note.path, outcome: 'failed', error: errorText(e) });
        }
      }
    }
  }
  return results.map((r): NoteEmbeddingOutcome => {
    if (!isEmbedded(r)) return r;
    return outcomes.get(r) ?? { path: r.path, outcome: 'skipped' };
  });
}
