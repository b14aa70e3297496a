import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Ipc = typeof import('./ipc');

const KEY = '0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef';

// ipc.ts keeps its listeners and event stream per module instance, so each case loads it anew.
async function loadIpc(): Promise<Ipc> {
  vi.resetModules();
  return import('./ipc');
}

function replyWith(status: 'ok' | 'error', value: unknown) {
  return vi.fn(
    async (_url: string, _init?: RequestInit) =>
      new Response(JSON.stringify(value), { headers: { 'X-Reply-Status': status } }),
  );
}

class FakeEventSource {
  static opened: FakeEventSource[] = [];
  onmessage: ((m: { data: string }) => void) | null = null;
  constructor(readonly url: string) {
    FakeEventSource.opened.push(this);
  }
  send(data: unknown) {
    this.onmessage?.({ data: JSON.stringify(data) });
  }
}

beforeEach(() => {
  sessionStorage.clear();
  window.location.hash = '';
  delete window.webkit;
  FakeEventSource.opened = [];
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
    await expect(ipc.invoke('list_vault_entries')).rejects.toBe('The Quillstack back end is not available in this page.');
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
  it('opens one keyed event stream and hands each event to the listeners of its name', async () => {
    window.location.hash = `#key=${KEY}`;
    vi.stubGlobal('EventSource', FakeEventSource);
    const ipc = await loadIpc();
    const progress: unknown[] = [];
    const other: unknown[] = [];
    const stop = await ipc.listen('progress', (e) => progress.push(e));
    await ipc.listen('other', (e) => other.push(e.payload));

    expect(FakeEventSource.opened.map((s) => s.url)).toEqual([`/__ipc/events?key=${KEY}`]);
    const stream = FakeEventSource.opened[0];
    stream.send({ event: 'progress', id: 1, payload: { done: 1 } });
    stream.send({ event: 'other', id: 2, payload: 'x' });
    stop();
    stream.send({ event: 'progress', id: 3, payload: { done: 2 } });

    expect(progress).toEqual([{ event: 'progress', id: 1, payload: { done: 1 } }]);
    expect(other).toEqual(['x']);
  });

  it('takes the desktop window\'s events through the page hook instead of a stream', async () => {
    window.webkit = { messageHandlers: { bridge: { postMessage: vi.fn() } } };
    vi.stubGlobal('EventSource', FakeEventSource);
    const ipc = await loadIpc();
    const seen: unknown[] = [];
    await ipc.listen('vault-changed', (e) => seen.push(e.payload));
    window.__quillstackEvent?.('vault-changed', 7, ['a.md']);
    expect(seen).toEqual([['a.md']]);
    expect(FakeEventSource.opened).toEqual([]);
  });
});
