import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Ipc = typeof import('./ipc');

const KEY = '0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef';

// ipc.ts keeps its listeners and event stream per module instance, so each case loads it anew.
async function loadIpc(): Promise<Ipc> {
  vi.resetModules();
  return import('./ipc');
}

function replyWith(status: 'ok' | 'error', value: unknown) {
  return vi.fn(async (_url: string, _init?: RequestInit) => new Response(JSON.stringify(value), { headers: { 'X-Reply-Status': status } }));
}

// The host's event stream as fetch gives it: each `send` is one chunk of the body, so a frame
// may be cut anywhere.
class FakeStream {
  static opened: { url: string; init?: RequestInit; stream: FakeStream }[] = [];
  private controller!: ReadableStreamDefaultController<Uint8Array>;
  readonly body = new ReadableStream<Uint8Array>({ start: (c) => void (this.controller = c) });
  send(chunk: string | Uint8Array) {
    this.controller.enqueue(typeof chunk === 'string' ? new TextEncoder().encode(chunk) : chunk);
  }
  static fetch = vi.fn(async (url: string, init?: RequestInit) => {
    const stream = new FakeStream();
    FakeStream.opened.push({ url, init, stream });
    return new Response(stream.body, { headers: { 'Content-Type': 'text/event-stream' } });
  });
}

function frame(data: unknown) {
  return `data: ${JSON.stringify(data)}\n\n`;
}

async function settle() {
  for (let i = 0; i < 10; i++) await new Promise((resolve) => setTimeout(resolve, 0));
}

beforeEach(() => {
  sessionStorage.clear();
  window.location.hash = '';
  delete window.webkit;
  FakeStream.opened = [];
  FakeStream.fetch.mockClear();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('invoke through the loopback host', () => {
  it('posts the call with the key from the page address and resolves with the value', async () => {
    window.location.hash = `#key=${KEY}`;
    const fetchMock = replyWith('ok', { entries: [1, 2] });
    vi.stubGlobal('fetch', fetchMock);
    const ipc = await loadIpc();

    await expect(ipc.invoke('list_vault_entries', { vaultRoot: '/v', dropped: undefined })).resolves.toEqual({
      entries: [1, 2],
    });
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe('/__ipc/invoke');
    expect(init?.method).toBe('POST');
    expect((init?.headers as Record<string, string>)['X-Quillstack-Key']).toBe(KEY);
    expect(JSON.parse(init?.body as string)).toEqual({ cmd: 'list_vault_entries', args: { vaultRoot: '/v' } });
  });

  it('keeps the key for the tab, so a reload without the fragment still reaches the host', async () => {
    window.location.hash = `#key=${KEY}`;
    vi.stubGlobal('fetch', replyWith('ok', null));
    await (await loadIpc()).invoke('vault_root_is_accessible');
    expect(sessionStorage.getItem('quillstack.hostKey')).toBe(KEY);

    window.location.hash = '';
    const fetchMock = replyWith('ok', true);
    vi.stubGlobal('fetch', fetchMock);
    const ipc = await loadIpc();
    expect(ipc.hasShellBridge()).toBe(true);
    await expect(ipc.invoke('vault_root_is_accessible')).resolves.toBe(true);
    expect((fetchMock.mock.calls[0][1]?.headers as Record<string, string>)['X-Quillstack-Key']).toBe(KEY);
  });

  it('rejects with the reply value itself, not an error object', async () => {
    window.location.hash = `#key=${KEY}`;
    const text = 'invalid args `vaultRoot` for command `list_vault_entries`: command list_vault_entries missing required key vaultRoot';
    vi.stubGlobal('fetch', replyWith('error', text));
    const ipc = await loadIpc();
    const failure = await ipc.invoke('list_vault_entries').catch((e: unknown) => e);
    expect(failure).toBe(text);
  });

  it('rejects at once with its own text when the page has neither host', async () => {
    const fetchMock = vi.fn();
    vi.stubGlobal('fetch', fetchMock);
    const ipc = await loadIpc();
    expect(ipc.hasShellBridge()).toBe(false);
    await expect(ipc.invoke('list_vault_entries')).rejects.toBe(
      'The Quillstack back end is not available in this page. Open the whole address that quillstack-host printed, with its #key= part.',
    );
    expect(fetchMock).not.toHaveBeenCalled();
  });
});

describe('invoke in the desktop window', () => {
  it('posts to the window bridge and never fetches', async () => {
    window.location.hash = `#key=${KEY}`;
    const postMessage = vi.fn(async () => ({ status: 'error' as const, value: 'Command nope not found' }));
    window.webkit = { messageHandlers: { bridge: { postMessage } } };
    const fetchMock = vi.fn();
    vi.stubGlobal('fetch', fetchMock);
    const ipc = await loadIpc();

    await expect(ipc.invoke('nope', { a: 1 })).rejects.toBe('Command nope not found');
    expect(postMessage).toHaveBeenCalledWith({ cmd: 'nope', args: { a: 1 } });
    expect(fetchMock).not.toHaveBeenCalled();
  });
});

describe('listen', () => {
  it('opens one event stream, its key in a header, and hands each event to the listeners of its name', async () => {
    window.location.hash = `#key=${KEY}`;
    vi.stubGlobal('fetch', FakeStream.fetch);
    const ipc = await loadIpc();
    const progress: unknown[] = [];
    const other: unknown[] = [];
    const stop = await ipc.listen('progress', (e) => progress.push(e));
    await ipc.listen('other', (e) => other.push(e.payload));
    await settle();

    expect(FakeStream.opened.map((s) => s.url)).toEqual(['/__ipc/events']);
    const { init, stream } = FakeStream.opened[0];
    expect((init?.headers as Record<string, string>)['X-Quillstack-Key']).toBe(KEY);
    stream.send(': open\n\n');
    const bytes = new TextEncoder().encode(
      frame({ event: 'progress', id: 1, payload: { done: 1 } }) + ': ping\n\n' + frame({ event: 'other', id: 2, payload: 'caf\u00e9' }),
    );
    // Cut inside a frame and inside the two bytes of one character alike.
    const inChar = bytes.indexOf(0xc3) + 1;
    stream.send(bytes.slice(0, 17));
    stream.send(bytes.slice(17, inChar));
    stream.send(bytes.slice(inChar));
    await settle();
    stop();
    stream.send(frame({ event: 'progress', id: 4, payload: { done: 2 } }));
    await settle();

    expect(progress).toEqual([{ event: 'progress', id: 1, payload: { done: 1 } }]);
    expect(other).toEqual(['caf\u00e9']);
  });

  it("takes the desktop window's events through the page hook instead of a stream", async () => {
    window.webkit = { messageHandlers: { bridge: { postMessage: vi.fn() } } };
    vi.stubGlobal('fetch', FakeStream.fetch);
    const ipc = await loadIpc();
    const seen: unknown[] = [];
    await ipc.listen('vault-changed', (e) => seen.push(e.payload));
    window.__quillstackEvent?.('vault-changed', 7, ['a.md']);
    expect(seen).toEqual([['a.md']]);
    await settle();
    expect(FakeStream.opened).toEqual([]);
  });
});
