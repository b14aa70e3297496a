import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeShell } from '../../shell/testing/fakeShell';

const shell = { desktop: true };
vi.mock('../../shell/window/platform', () => ({ isDesktopShell: () => shell.desktop, isDesktopWindow: () => false }));
// A fresh shell per test; the mocked channel always reaches the current one.
const current = vi.hoisted(() => ({ shell: null as unknown as FakeShell }));
vi.mock('../../shell/ipc', () => ({
  invoke: (cmd: string, args?: Record<string, unknown>) => current.shell.invoke(cmd, args),
  hasShellBridge: () => true,
}));

// Stands in for the module worker: records what the page posts and lets the test answer.
class FakeWorker extends EventTarget {
  static all: FakeWorker[] = [];
  posted: { id: number; text: string }[] = [];
  terminated = false;
  constructor(
    public url: URL | string,
    public options?: WorkerOptions,
  ) {
    super();
    FakeWorker.all.push(this);
  }
  postMessage(message: { id: number; text: string }): void {
    this.posted.push(message);
  }
  terminate(): void {
    this.terminated = true;
  }
  /** What this worker was given and has not answered. */
  unanswered(): { id: number; text: string }[] {
    return this.posted.filter((p) => !this.answered.has(p.id));
  }
  answered = new Set<number>();
  answer(id: number, data: Record<string, unknown>): void {
    this.answered.add(id);
    this.reply({ id, ...data });
  }
  reply(data: unknown): void {
    this.dispatchEvent(new MessageEvent('message', { data }));
  }
  fail(type: 'error' | 'messageerror', message?: string): void {
    const event = type === 'error' ? new ErrorEvent('error', { message, cancelable: true }) : new MessageEvent('messageerror', { cancelable: true });
    this.dispatchEvent(event);
  }
}

type Client = typeof import('./embeddingClient');
let client: Client;
let fakeShell: FakeShell;

const flush = () => new Promise((r) => setTimeout(r, 0));
const vector = (first: number) => [first, ...Array.from({ length: 383 }, () => 0)];

beforeEach(async () => {
  shell.desktop = true;
  FakeWorker.all = [];
  vi.stubGlobal('Worker', FakeWorker);
  fakeShell = current.shell = new FakeShell();
  // The client's stores and worker live for the module's life, so each test gets a new module.
  vi.resetModules();
  client = await import('./embeddingClient');
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  delete (navigator as { hardwareConcurrency?: number }).hardwareConcurrency;
  localStorage.clear();
});

// The machine's cores as the page sees them.
const cores = (n: number) => Object.defineProperty(navigator, 'hardwareConcurrency', { value: n, configurable: true });

describe('embeddingInputText', () => {
  const long = 'x'.repeat(50_000);
  it.each([
    ['title first key', '---\ntitle: Plans\ntags: [a]\n---\nBody text', 'Title: Plans\n\nBody text'],
    ['title last key', '---\ntags: [a]\nTitle:   Plans  \n---\n\nBody text\n', 'Title: Plans\n\nBody text'],
    ['double quotes removed', '---\ntitle: "Q3 plan"\n---\nBody', 'Title: Q3 plan\n\nBody'],
    ['single quotes removed', "---\ntitle: 'Q3'\n---\nBody", 'Title: Q3\n\nBody'],
    ['only one quote from each end', '---\ntitle: ""x""\n---\nBody', 'Title: "x"\n\nBody'],
    ['heading gives the title', '# Plans\n\nWork to do', 'Title: Plans\n\n# Plans\n\nWork to do'],
    ['second-level heading is no title', '## Plans\n\nWork', '## Plans\n\nWork'],
    ['heading inside front matter counts', '---\n# Inside\nkey: v\n---\nBody', 'Title: Inside\n\nBody'],
    ['no title, plain body', 'just words  \r\nand more\r\n', 'just words  \nand more'],
    ['CRLF front matter', '---\r\ntitle: Win\r\n---\r\nLine one\r\nLine two', 'Title: Win\n\nLine one\nLine two'],
    ['unclosed block stays whole, no title', '---\ntitle: Open\nbody', '---\ntitle: Open\nbody'],
    ['closing line may carry more dashes', '---\na: 1\n----\nBody', '-\nBody'],
    ['empty note', '', ''],
    ['front matter only, no title', '---\na: 1\n---\n', ''],
  ])('%s', (_name, input, expected) => {
    expect(client.embeddingInputText(input)).toBe(expected);
  });

  it('keeps the first 12,000 code units, title line included', () => {
    const text = client.embeddingInputText(`# Long\n${long}`);
    expect(text.length).toBe(12_000);
    expect(text.startsWith('Title: Long\n\n# Long\nxxx')).toBe(true);
  });
});

describe('state stores', () => {
  it('keys notes by trimmed path with forward slashes and ignores an empty path', () => {
    let calls = 0;
    const off = client.subscribeNoteEmbeddingState(() => calls++);
    client.setNoteEmbeddingState(' notes\\a.md ', 'failed', '  boom  ');
    client.setNoteEmbeddingState('   ', 'indexed');
    expect(client.getNoteEmbeddingState('notes/a.md')).toMatchObject({ state: 'failed', error: 'boom' });
    expect(client.getNoteEmbeddingState('')).toBeNull();
    client.setNoteEmbeddingState('notes/a.md', 'indexed', '   ');
    expect(client.getNoteEmbeddingState('notes\\a.md')).not.toHaveProperty('error');
    expect(calls).toBe(2);
    off();
    client.setNoteEmbeddingState('b.md', 'queued');
    expect(calls).toBe(2);
  });

  it.each([
    [
      { type: 'modelProgress', progress: 42.6, status: 'progress', file: 'onnx/model_quantized.onnx' },
      { phase: 'downloading', progressPct: 43, detail: 'progress' },
    ],
    [
      { type: 'modelProgress', status: '', file: 'tokenizer.json' },
      { phase: 'downloading', progressPct: 0, detail: 'tokenizer.json' },
    ],
    [
      { type: 'modelProgress', progress: 180, status: 'done', file: 'x' },
      { phase: 'downloading', progressPct: 100, detail: 'done' },
    ],
    [
      { type: 'modelProgress', progress: -4, status: 'initiate', file: 'x' },
      { phase: 'downloading', progressPct: 0, detail: 'initiate' },
    ],
    [{ type: 'modelReady' }, { phase: 'ready', progressPct: 100 }],
    [
      { type: 'modelError', error: '' },
      { phase: 'failed', progressPct: 0, detail: 'Could not download AI model.' },
    ],
    [
      { type: 'modelError', error: 'Could not locate file' },
      { phase: 'failed', progressPct: 0, detail: 'Could not locate file' },
    ],
  ])('worker message %j sets the model state', async (message, expected) => {
    expect(client.getEmbeddingModelState()).toEqual({ phase: 'idle', progressPct: 0 });
    let seen = 0;
    client.subscribeEmbeddingModelState(() => seen++);
    void client.embedText('hello');
    FakeWorker.all[0].reply(message);
    expect(client.getEmbeddingModelState()).toEqual(expected);
    expect(seen).toBe(1);
  });

  it('a request after a failed load tries the model again: the state starts over, the request is posted', async () => {
    const first = client.embedText('hello');
    const w = FakeWorker.all[0];
    w.reply({ type: 'modelError', error: client.MODEL_HOST_UNREACHABLE_TEXT });
    w.reply({ id: 1, error: client.MODEL_HOST_UNREACHABLE_TEXT });
    await expect(first).rejects.toThrow(client.MODEL_HOST_UNREACHABLE_TEXT);
    expect(client.getEmbeddingModelState().phase).toBe('failed');
    const again = client.embedText('hello again');
    expect(client.getEmbeddingModelState()).toEqual({ phase: 'idle', progressPct: 0 });
    expect(w.posted.at(-1)).toEqual({ id: 2, text: 'hello again' });
    w.reply({ type: 'modelProgress', progress: 10, status: 'progress', file: 'onnx/model_quantized.onnx' });
    w.reply({ type: 'modelReady' });
    w.reply({ id: 2, embedding: vector(3) });
    await expect(again).resolves.toEqual(vector(3));
    expect(client.getEmbeddingModelState()).toEqual({ phase: 'ready', progressPct: 100 });
  });

  it('keeps a finished load finished when late progress arrives', async () => {
    void client.embedText('hello');
    const w = FakeWorker.all[0];
    w.reply({ type: 'modelError', error: 'Could not locate file' });
    w.reply({ type: 'modelProgress', progress: 50, status: 'progress', file: 'tokenizer.json' });
    expect(client.getEmbeddingModelState()).toEqual({ phase: 'failed', progressPct: 0, detail: 'Could not locate file' });
  });
});

describe('requests', () => {
  it('uses one module worker, increasing ids and trimmed texts; answers may come in any order', async () => {
    const a = client.embedText('  first ');
    const b = client.embedText('second');
    const c = client.embedText('third');
    expect(FakeWorker.all).toHaveLength(1);
    expect(FakeWorker.all[0].options?.type).toBe('module');
    const w = FakeWorker.all[0];
    expect(w.posted).toEqual([
      { id: 1, text: 'first' },
      { id: 2, text: 'second' },
      { id: 3, text: 'third' },
    ]);
    w.reply({ id: 3, error: 'too long' });
    w.reply({ id: 99, embedding: vector(9) });
    w.reply({ id: 2, embedding: vector(2) });
    w.reply({ id: 1, embedding: vector(1) });
    w.reply({ id: 1, embedding: vector(5) });
    await expect(a).resolves.toEqual(vector(1));
    await expect(b).resolves.toEqual(vector(2));
    await expect(c).rejects.toThrow('too long');
  });

  it('gives null for a blank text and outside the desktop shell, without a worker', async () => {
    await expect(client.embedText(' \n ')).resolves.toBeNull();
    shell.desktop = false;
    await expect(client.embedText('words')).resolves.toBeNull();
    await expect(client.indexNoteEmbeddings('/v', ['a.md'])).resolves.toEqual([]);
    await client.indexNoteEmbedding('/v', 'a.md', 'words');
    expect(FakeWorker.all).toHaveLength(0);
    expect(fakeShell.calls).toEqual([]);
  });

  it('a warm start makes the one session ahead of any text; a query meanwhile waits for that same load', async () => {
    client.warmEmbeddingModel();
    client.warmEmbeddingModel();
    expect(FakeWorker.all).toHaveLength(1);
    const w = FakeWorker.all[0];
    expect(w.posted).toEqual([{ type: 'load' }]);
    expect(client.embeddingWorkerStarted()).toBe(true);
    const query = client.embedText('plans');
    client.warmEmbeddingModel();
    expect(FakeWorker.all).toHaveLength(1);
    expect(w.posted).toEqual([{ type: 'load' }, { id: 1, text: 'plans' }]);
    // The cached files' progress is no download to show.
    w.reply({ type: 'modelProgress', progress: 100, status: 'done', file: 'onnx/model_quantized.onnx' });
    expect(client.getEmbeddingModelState().phase).toBe('idle');
    w.reply({ type: 'modelReady' });
    expect(client.getEmbeddingModelState().phase).toBe('ready');
    w.answer(1, { embedding: vector(1) });
    await expect(query).resolves.toEqual(vector(1));
  });

  it('a warm start does nothing outside the desktop shell or once a worker runs', () => {
    shell.desktop = false;
    client.warmEmbeddingModel();
    expect(FakeWorker.all).toHaveLength(0);
    expect(client.embeddingWorkerStarted()).toBe(false);
    shell.desktop = true;
    void client.embedText('plans');
    client.warmEmbeddingModel();
    expect(FakeWorker.all).toHaveLength(1);
    expect(FakeWorker.all[0].posted).toEqual([{ id: 1, text: 'plans' }]);
  });

  it.each([
    ['error', 'Failed to fetch the worker script', 'Failed to fetch the worker script'],
    ['messageerror', undefined, 'The embedding worker sent a message that could not be read.'],
  ] as const)('a worker %s event rejects every pending request and fails the model', async (type, message, text) => {
    const pending = [client.embedText('a'), client.embedText('b')];
    client.setNoteEmbeddingState('x.md', 'indexed');
    FakeWorker.all[0].fail(type, message);
    for (const p of pending) await expect(p).rejects.toThrow(text);
    expect(client.getEmbeddingModelState()).toEqual({ phase: 'failed', progressPct: 0, detail: text });
    await expect(client.embedText('later')).rejects.toThrow(text);
    expect(FakeWorker.all).toHaveLength(1);
    expect(FakeWorker.all[0].posted).toHaveLength(2);
  });
});

describe('indexing notes', () => {
  it('stores only the answer of the newest request for a path', async () => {
    fakeShell.answer('set_vault_document_embedding', () => null);
    const older = client.indexNoteEmbedding('/v', 'a.md', 'old words');
    const newer = client.indexNoteEmbedding('/v', 'a.md', 'new words');
    await flush();
    const w = FakeWorker.all[0];
    w.reply({ id: 2, embedding: vector(2) });
    await newer;
    expect(client.getNoteEmbeddingState('a.md')?.state).toBe('indexed');
    w.reply({ id: 1, error: 'late failure' });
    await older;
    const stored = fakeShell.calls.filter((c) => c.cmd === 'set_vault_document_embedding');
    expect(stored).toHaveLength(1);
    expect(JSON.parse(stored[0].args.embeddingJson as string)[0]).toBe(2);
    expect(client.getNoteEmbeddingState('a.md')?.state).toBe('indexed');
  });

  it('keeps an older answer out when a newer request is still running', async () => {
    fakeShell.answer('set_vault_document_embedding', () => null);
    const older = client.indexNoteEmbedding('/v', 'a.md', 'old');
    void client.indexNoteEmbedding('/v', 'a.md', 'new');
    await flush();
    FakeWorker.all[0].reply({ id: 1, embedding: vector(1) });
    await older;
    expect(fakeShell.commands()).not.toContain('set_vault_document_embedding');
    expect(client.getNoteEmbeddingState('a.md')?.state).toBe('embedding');
  });

  it('marks and rejects on a worker failure and on a store failure', async () => {
    fakeShell.answer('set_vault_document_embedding', () => {
      throw 'Embedding must have 384 values.';
    });
    const failing = client.indexNoteEmbedding('/v', 'a.md', 'text');
    const storing = client.indexNoteEmbedding('/v', 'b.md', 'text');
    await flush();
    FakeWorker.all[0].reply({ id: 1, error: 'model broke' });
    FakeWorker.all[0].reply({ id: 2, embedding: vector(1) });
    await expect(failing).rejects.toThrow('model broke');
    await expect(storing).rejects.toBe('Embedding must have 384 values.');
    expect(client.getNoteEmbeddingState('a.md')).toMatchObject({ state: 'failed', error: 'model broke' });
    expect(client.getNoteEmbeddingState('b.md')).toMatchObject({ state: 'failed', error: 'Embedding must have 384 values.' });
  });

  it('leaves a note with nothing to embed as it was', async () => {
    client.setNoteEmbeddingState('a.md', 'indexed');
    await client.indexNoteEmbedding('/v', 'a.md', '---\ntags: []\n---\n   ');
    expect(client.getNoteEmbeddingState('a.md')?.state).toBe('indexed');
    expect(FakeWorker.all).toHaveLength(0);
  });

  it('indexes each listed note once and reports what became of each, never rejecting', async () => {
    const files: Record<string, string> = { 'a.md': '# A\nalpha', 'blank.md': '  \n', 'c.md': 'gamma' };
    fakeShell.answer('read_vault_markdown_file', (args) => {
      const text = files[args.relativePath as string];
      if (text === undefined) throw 'No such file or directory (os error 2)';
      return text;
    });
    fakeShell.answer('set_vault_document_embedding', () => null);
    const all = client.indexNoteEmbeddings('/v', ['a.md', ' a.md', '', 'blank.md', 'missing.md', 'c.md', 'c.md ']);
    await flush();
    const w = FakeWorker.all[0];
    // Each answer lets the next note go to the worker.
    for (const p of w.posted) w.reply({ id: p.id, embedding: vector(p.id) });
    expect(w.posted.map((p) => p.text).sort()).toEqual(['Title: A\n\n# A\nalpha', 'gamma']);
    await expect(all).resolves.toEqual([
      { path: 'a.md', outcome: 'stored' },
      { path: 'blank.md', outcome: 'skipped' },
      { path: 'missing.md', outcome: 'failed', error: 'No such file or directory (os error 2)' },
      { path: 'c.md', outcome: 'stored' },
    ]);
    expect(client.getNoteEmbeddingState('blank.md')?.state).toBe('queued');
    expect(client.getNoteEmbeddingState('missing.md')).toMatchObject({ state: 'failed' });
    expect(
      fakeShell.calls
        .filter((c) => c.cmd === 'set_vault_document_embedding')
        .map((c) => c.args.relativePath)
        .sort(),
    ).toEqual(['a.md', 'c.md']);
  });

  it('posts notes one at a time and a query at once, so a query waits for one note at most', async () => {
    fakeShell.answer('read_vault_markdown_file', (args) => `words of ${args.relativePath as string}`);
    fakeShell.answer('set_vault_document_embedding', () => null);
    const all = client.indexNoteEmbeddings('/v', ['a.md', 'b.md', 'c.md']);
    await flush();
    const w = FakeWorker.all[0];
    expect(w.posted).toHaveLength(1);
    const query = client.embedText('quick car');
    expect(w.posted.map((p) => p.text)).toEqual(['words of a.md', 'quick car']);
    const [note, asked] = w.posted;
    w.reply({ id: asked.id, embedding: vector(7) });
    await expect(query).resolves.toEqual(vector(7));
    expect(w.posted).toHaveLength(2);
    w.reply({ id: note.id, error: 'too long' });
    expect(w.posted.map((p) => p.text)).toEqual(['words of a.md', 'quick car', 'words of b.md']);
    for (let i = 2; i < w.posted.length; i++) w.reply({ id: w.posted[i].id, embedding: vector(i) });
    expect(w.posted).toHaveLength(4);
    await expect(all).resolves.toEqual([
      { path: 'a.md', outcome: 'failed', error: 'too long' },
      { path: 'b.md', outcome: 'stored' },
      { path: 'c.md', outcome: 'stored' },
    ]);
  });

  it('reports the worker text for notes that fail to embed', async () => {
    fakeShell.answer('read_vault_markdown_file', () => 'words');
    const all = client.indexNoteEmbeddings('/v', ['a.md', 'b.md']);
    await flush();
    FakeWorker.all[0].reply({ type: 'modelError', error: 'Unauthorized access to file' });
    for (const p of FakeWorker.all[0].posted) FakeWorker.all[0].reply({ id: p.id, error: 'Unauthorized access to file' });
    await expect(all).resolves.toEqual([
      { path: 'a.md', outcome: 'failed', error: 'Unauthorized access to file' },
      { path: 'b.md', outcome: 'failed', error: 'Unauthorized access to file' },
    ]);
  });
});

describe('storing a batch of notes together', () => {
  const files: Record<string, string> = {
    'a.md': 'alpha',
    'b.md': 'beta',
    'blank.md': ' \n',
    'c.md': 'gamma',
    'd.md': 'delta',
    'e.md': 'epsilon',
    'f.md': 'zeta',
  };
  const readFiles = () =>
    fakeShell.answer('read_vault_markdown_file', (args) => {
      const text = files[args.relativePath as string];
      if (text === undefined) throw 'No such file or directory (os error 2)';
      return text;
    });
  // Answers every note the worker has been given, as it gets them, until `done` holds; gives the
  // most requests the worker ever held unanswered at once.
  const answerNotes = async (done: () => boolean) => {
    let answered = 0;
    let mostWaiting = 0;
    for (let round = 0; round < 500 && !done(); round++) {
      await flush();
      const w = FakeWorker.all[0];
      if (!w) continue;
      mostWaiting = Math.max(mostWaiting, w.posted.length - answered);
      for (; answered < w.posted.length; answered++) {
        const p = w.posted[answered];
        w.reply({ id: p.id, embedding: vector(p.text.length) });
      }
    }
    return mostWaiting;
  };
  const batchCalls = () => fakeShell.calls.filter((c) => c.cmd === 'set_vault_document_embeddings');
  const singleCalls = () => fakeShell.calls.filter((c) => c.cmd === 'set_vault_document_embedding');

  it('embeds each note and stores all their vectors in one call', async () => {
    readFiles();
    fakeShell.answer('set_vault_document_embeddings', () => null);
    const all = client.indexNoteEmbeddingsTogether('/v', ['a.md', 'blank.md', 'missing.md', 'c.md', 'a.md']);
    let settled = false;
    void all.then(() => (settled = true));
    await answerNotes(() => settled);
    await expect(all).resolves.toEqual([
      { path: 'a.md', outcome: 'stored' },
      { path: 'blank.md', outcome: 'skipped' },
      { path: 'missing.md', outcome: 'failed', error: 'No such file or directory (os error 2)' },
      { path: 'c.md', outcome: 'stored' },
    ]);
    expect(singleCalls()).toEqual([]);
    expect(batchCalls()).toHaveLength(1);
    expect(batchCalls()[0].args).toEqual({
      vaultRoot: '/v',
      embeddings: [
        { relativePath: 'a.md', embeddingJson: JSON.stringify(vector('alpha'.length)) },
        { relativePath: 'c.md', embeddingJson: JSON.stringify(vector('gamma'.length)) },
      ],
    });
    expect(client.getNoteEmbeddingState('a.md')?.state).toBe('indexed');
    expect(client.getNoteEmbeddingState('c.md')?.state).toBe('indexed');
  });

  it('stores each note on its own when the batch cannot be stored, so one bad note fails alone', async () => {
    readFiles();
    fakeShell.answer('set_vault_document_embeddings', () => {
      throw 'Could not read b.md: No such file or directory';
    });
    fakeShell.answer('set_vault_document_embedding', (args) => {
      if (args.relativePath === 'b.md') throw 'Could not read b.md: No such file or directory';
      return null;
    });
    const all = client.indexNoteEmbeddingsTogether('/v', ['a.md', 'b.md', 'c.md']);
    let settled = false;
    void all.then(() => (settled = true));
    await answerNotes(() => settled);
    await expect(all).resolves.toEqual([
      { path: 'a.md', outcome: 'stored' },
      { path: 'b.md', outcome: 'failed', error: 'Could not read b.md: No such file or directory' },
      { path: 'c.md', outcome: 'stored' },
    ]);
    expect(singleCalls().map((c) => c.args.relativePath)).toEqual(['a.md', 'b.md', 'c.md']);
    expect(client.getNoteEmbeddingState('b.md')).toMatchObject({ state: 'failed' });
    expect(client.getNoteEmbeddingState('c.md')?.state).toBe('indexed');
  });

  it('keeps a vector out of the batch once a newer request for its note has started', async () => {
    readFiles();
    fakeShell.answer('set_vault_document_embeddings', () => null);
    fakeShell.answer('set_vault_document_embedding', () => null);
    const all = client.indexNoteEmbeddingsTogether('/v', ['a.md', 'b.md']);
    await flush();
    const w = FakeWorker.all[0];
    w.reply({ id: w.posted[0].id, embedding: vector(1) });
    // The editor embeds a.md again while b.md is still running.
    const newer = client.indexNoteEmbedding('/v', 'a.md', 'alpha edited');
    await flush();
    await answerNotes(() => batchCalls().length > 0);
    await newer;
    await expect(all).resolves.toEqual([
      { path: 'a.md', outcome: 'skipped' },
      { path: 'b.md', outcome: 'stored' },
    ]);
    expect(batchCalls()[0].args.embeddings).toEqual([{ relativePath: 'b.md', embeddingJson: JSON.stringify(vector(4)) }]);
    expect(singleCalls().map((c) => c.args.relativePath)).toEqual(['a.md']);
  });

  it('the vault catch-up stores each batch of notes in one call, newest rows first', async () => {
    const catchUp = await import('./embeddingCatchUp');
    readFiles();
    const missing = ['f.md', 'e.md', 'd.md', 'c.md', 'b.md', 'a.md'];
    fakeShell.answer('list_vault_paths_missing_embeddings', () => [...missing]);
    const stored = (path: string) => missing.splice(missing.indexOf(path), 1);
    fakeShell.answer('set_vault_document_embeddings', (args) => {
      for (const e of args.embeddings as { relativePath: string }[]) stored(e.relativePath);
      return null;
    });
    fakeShell.answer('set_vault_document_embedding', (args) => {
      stored(args.relativePath as string);
      return null;
    });
    const queue = catchUp.vaultEmbeddingCatchUp('/v');
    queue.poke();
    // A query typed once the first note runs goes to the worker at once, behind that note only.
    while (FakeWorker.all.length === 0) await flush();
    const w = FakeWorker.all[0];
    const query = client.embedText('quick car');
    expect(w.posted.map((p) => p.text)).toEqual(['zeta', 'quick car']);
    // Each batch's notes reach the worker one at a time.
    expect(await answerNotes(() => missing.length === 0)).toBe(2);
    await expect(query).resolves.toEqual(vector('quick car'.length));
    await queue.idle();
    expect(singleCalls()).toEqual([]);
    expect(
      batchCalls().map((c) =>
        (c.args.embeddings as { relativePath: string; embeddingJson: string }[]).map((e) => [e.relativePath, JSON.parse(e.embeddingJson)[0]]),
      ),
    ).toEqual([
      [
        ['f.md', 4],
        ['e.md', 7],
        ['d.md', 5],
        ['c.md', 5],
      ],
      [
        ['b.md', 4],
        ['a.md', 5],
      ],
    ]);
    expect(missing).toEqual([]);
  });
});

describe('the pool of workers', () => {
  const paths = (n: number) => Array.from({ length: n }, (_, i) => `n${i + 1}.md`);
  // Notes for the whole pool: each worker's texts say which note it was given.
  const startNotes = async (n: number) => {
    fakeShell.answer('read_vault_markdown_file', (args) => `words of ${args.relativePath as string}`);
    fakeShell.answer('set_vault_document_embedding', () => null);
    const all = client.indexNoteEmbeddings('/v', paths(n));
    await flush();
    return { all };
  };
  const live = () => FakeWorker.all.filter((w) => !w.terminated);
  const noteTexts = (w: FakeWorker) => w.posted.map((p) => p.text);
  // Answers each note a worker holds, as the workers get them, until none is left.
  const answerAll = async () => {
    for (let round = 0; round < 100; round++) {
      const open = live().flatMap((w) => w.unanswered().map((p) => [w, p] as const));
      if (open.length === 0) return;
      for (const [w, p] of open) w.answer(p.id, { embedding: vector(p.id) });
      await flush();
    }
  };

  it('spreads notes over the free workers, one note each, once the first has loaded the model', async () => {
    cores(5);
    const { all } = await startNotes(5);
    // Until the model has loaded only the first worker exists, so the page downloads it once.
    expect(FakeWorker.all).toHaveLength(1);
    expect(noteTexts(FakeWorker.all[0])).toEqual(['words of n1.md']);
    FakeWorker.all[0].reply({ type: 'modelProgress', progress: 50, status: 'progress', file: 'onnx/model_quantized.onnx' });
    FakeWorker.all[0].reply({ type: 'modelReady' });
    const [w0, w1, w2] = FakeWorker.all;
    expect(FakeWorker.all).toHaveLength(3);
    expect([w0, w1, w2].map(noteTexts)).toEqual([['words of n1.md'], ['words of n2.md'], ['words of n3.md']]);
    // The others' loads do not show: the page shows the first one's.
    w1.reply({ type: 'modelProgress', progress: 3, status: 'progress', file: 'tokenizer.json' });
    expect(client.getEmbeddingModelState()).toEqual({ phase: 'ready', progressPct: 100 });
    w1.answer(2, { embedding: vector(2) });
    expect(noteTexts(w1)).toEqual(['words of n2.md', 'words of n4.md']);
    for (const w of FakeWorker.all) expect(w.unanswered().length).toBeLessThanOrEqual(1);
    await answerAll();
    await expect(all).resolves.toEqual(paths(5).map((path) => ({ path, outcome: 'stored' })));
    expect(FakeWorker.all).toHaveLength(3);
  });

  it('sends a query to a free loaded worker, else to the one whose note has run longest', async () => {
    cores(5);
    await startNotes(8);
    const [w0] = FakeWorker.all;
    // Before any other worker has loaded, a query goes to the first, behind its one note.
    void client.embedText('early');
    expect(noteTexts(w0)).toEqual(['words of n1.md', 'early']);
    w0.reply({ type: 'modelReady' });
    const [, w1, w2] = FakeWorker.all;
    w1.reply({ type: 'modelReady' });
    w2.reply({ type: 'modelReady' });
    await new Promise((r) => setTimeout(r, 5));
    // The first worker's note ends and it takes the next; w1's note has now run longest.
    w0.answer(1, { embedding: vector(1) });
    expect(noteTexts(w0).at(-1)).toBe('words of n4.md');
    const query = client.embedText('quick car');
    expect(noteTexts(w1)).toEqual(['words of n2.md', 'quick car']);
    const asked = w1.posted[1];
    w1.answer(asked.id, { embedding: vector(7) });
    await expect(query).resolves.toEqual(vector(7));
    // Wherever a query lands, one note at most is ahead of it.
    for (const text of ['a', 'b', 'c']) {
      void client.embedText(text);
      const holder = FakeWorker.all.find((w) => w.posted.at(-1)?.text === text)!;
      expect(holder.unanswered().filter((p) => p.text.startsWith('words of')).length).toBeLessThanOrEqual(1);
    }
  });

  it('a pool of one worker takes no note for a while after a query, so the next key runs at once', async () => {
    cores(1);
    await startNotes(3);
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const [w0] = FakeWorker.all;
    w0.reply({ type: 'modelReady' });
    const first = client.embedText('kalo');
    // The query waits behind the one note; once that note ends the worker takes no other.
    expect(noteTexts(w0)).toEqual(['words of n1.md', 'kalo']);
    w0.answer(w0.posted[0].id, { embedding: vector(1) });
    w0.answer(w0.posted[1].id, { embedding: vector(2) });
    await expect(first).resolves.toEqual(vector(2));
    const next = client.embedText('kalomine');
    expect(w0.unanswered().map((p) => p.text)).toEqual(['kalomine']);
    w0.answer(w0.unanswered()[0].id, { embedding: vector(3) });
    await expect(next).resolves.toEqual(vector(3));
    // A while after the last query the catch-up goes on.
    await vi.advanceTimersByTimeAsync(client.QUERY_FIRST_MS - 1);
    expect(w0.unanswered()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(noteTexts(w0).at(-1)).toBe('words of n2.md');
  });

  it('ends the extra workers a while after no note is left, keeps the first, and starts them again for more notes', async () => {
    cores(5);
    const { all } = await startNotes(3);
    FakeWorker.all[0].reply({ type: 'modelReady' });
    expect(live()).toHaveLength(3);
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    for (const w of FakeWorker.all) w.answer(w.posted[0].id, { embedding: vector(1) });
    await vi.advanceTimersByTimeAsync(client.EXTRA_WORKER_LINGER_MS - 1);
    await expect(all).resolves.toHaveLength(3);
    expect(live()).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(1);
    expect(live()).toEqual([FakeWorker.all[0]]);
    vi.useRealTimers();
    // The next notes find the model loaded and start the extras at once.
    const more = client.indexNoteEmbeddings('/v', ['m1.md', 'm2.md']);
    await flush();
    expect(live()).toHaveLength(2);
    expect(live().map(noteTexts)).toEqual([['words of n1.md', 'words of m1.md'], ['words of m2.md']]);
    await answerAll();
    await expect(more).resolves.toHaveLength(2);
  });

  it('a broken worker fails its note and the notes still waiting with its text; the others finish theirs', async () => {
    cores(5);
    const { all } = await startNotes(5);
    FakeWorker.all[0].reply({ type: 'modelReady' });
    const [w0, w1, w2] = FakeWorker.all;
    w1.fail('error', 'Out of memory');
    expect(w1.terminated).toBe(true);
    expect(client.getEmbeddingModelState()).toEqual({ phase: 'failed', progressPct: 0, detail: 'Out of memory' });
    w0.answer(1, { embedding: vector(1) });
    w2.answer(3, { embedding: vector(3) });
    await expect(all).resolves.toEqual([
      { path: 'n1.md', outcome: 'stored' },
      { path: 'n2.md', outcome: 'failed', error: 'Out of memory' },
      { path: 'n3.md', outcome: 'stored' },
      { path: 'n4.md', outcome: 'failed', error: 'Out of memory' },
      { path: 'n5.md', outcome: 'failed', error: 'Out of memory' },
    ]);
    // Nothing more is posted; the extra that finished ends, the first keeps the failure.
    expect(w2.terminated).toBe(true);
    expect(w0.terminated).toBe(false);
    await expect(client.embedText('later')).rejects.toThrow('Out of memory');
    expect(FakeWorker.all.flatMap(noteTexts)).toHaveLength(3);
  });

  it('an extra worker that cannot load the model ends and its note goes to another; the pool stays smaller', async () => {
    cores(5);
    const { all } = await startNotes(4);
    FakeWorker.all[0].reply({ type: 'modelReady' });
    const [w0, w1, w2] = FakeWorker.all;
    w1.reply({ type: 'modelError', error: 'Aborted(OOM)' });
    expect(w1.terminated).toBe(true);
    expect(client.getEmbeddingModelState().phase).toBe('ready');
    w0.answer(1, { embedding: vector(1) });
    expect(noteTexts(w0)).toEqual(['words of n1.md', 'words of n2.md']);
    await answerAll();
    await expect(all).resolves.toEqual(paths(4).map((path) => ({ path, outcome: 'stored' })));
    expect(FakeWorker.all).toEqual([w0, w1, w2]);
  });

  it.each([
    [1, 1],
    [2, 1],
    [3, 1],
    [4, 2],
    [5, 3],
    [6, 4],
    [8, 6],
    [32, 6],
  ])('on %i cores, %i workers at most', async (n, workers) => {
    cores(n);
    await startNotes(10);
    FakeWorker.all[0].reply({ type: 'modelReady' });
    expect(FakeWorker.all).toHaveLength(workers);
    await answerAll();
    expect(FakeWorker.all).toHaveLength(workers);
  });

  it('the page setting gives another shape, each worker told its threads first', async () => {
    cores(5);
    localStorage.setItem('quillstack.embeddingWorkers', '2x2');
    await startNotes(4);
    FakeWorker.all[0].reply({ type: 'modelReady' });
    expect(FakeWorker.all).toHaveLength(2);
    for (const w of FakeWorker.all) expect(w.posted[0]).toEqual({ type: 'threads', count: 2 });
  });
});
