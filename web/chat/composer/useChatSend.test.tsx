import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../../shell/testing/fakeShell';

vi.mock('../../shell/ipc', async () => {
  const { fakeShell } = await import('../../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});
vi.mock('../../shell/settings/buildSettings', () => ({ buildSettings: { GATEWAY_URL: 'https://gw.example.test' } }));

const { mountChatHooks, settle } = await import('../testing/mountChatHooks');
const { PERSIST_DELAY_MS, useChatPersistence } = await import('../tabs/useChatPersistence');
const { useChatSend } = await import('./useChatSend');
const { useChatTabs } = await import('../tabs/useChatTabs');
const { shownChatId, useShownThread, useShownWebSearch } = await import('../core/chatRuntimes');

const encoder = new TextEncoder();
const summary = (id: string) => ({ id, providerId: 'gateway', model: 'general', titlePreview: id, status: 'open', createdAt: 1, updatedAt: 1, tabOrder: 0 });
const seeded = (): Record<string, { role: string; content: string }[]> => ({
  s1: [
    { role: 'user', content: 'first question' },
    { role: 'assistant', content: 'first answer' },
  ],
  s2: [{ role: 'user', content: 'other chat' }],
});

/** The gateway's chat endpoint: each request gets a stream the test writes reply lines into. */
function gateway() {
  const requests: { chatId: string; messages: { role: string; content: string }[] }[] = [];
  const streams: ReadableStreamDefaultController<Uint8Array>[] = [];
  vi.stubGlobal('fetch', async (_url: string, init: RequestInit) => {
    requests.push(JSON.parse(String(init.body)));
    const body = new ReadableStream<Uint8Array>({ start: (c) => void streams.push(c) });
    return new Response(body, { status: 200 });
  });
  const write = async (request: number, line: object) => {
    await act(async () => streams[request].enqueue(encoder.encode(`data: ${JSON.stringify(line)}\n`)));
    await settle();
  };
  /** The connection breaks in the middle of the reply. */
  const cut = async (request: number) => {
    await act(async () => streams[request].error(new TypeError('network error')));
    await settle();
  };
  return { requests, write, cut };
}

function useSendingHooks(core: Parameters<typeof useChatTabs>[0], generating: { generatingIds: ReadonlySet<string> }) {
  return {
    tabs: useChatTabs(core),
    send: useChatSend(core),
    persistence: useChatPersistence(core, generating.generatingIds),
    /** The thread the message list is drawn with. */
    shown: useShownThread(core),
    /** The web search the status line is drawn from. */
    webSearch: useShownWebSearch(core),
  };
}

const spoken = (rows: { role: string; content: string }[]) => rows.map((m) => `${m.role}: ${m.content}`);
const storedRowsOf = (id: string) =>
  fakeShell.calls.filter((c) => c.cmd === 'chat_history_replace_messages' && c.args.sessionId === id).map((c) => spoken(c.args.messages as never));

describe('sending from the chat hooks', () => {
  beforeEach(() => {
    localStorage.clear();
    fakeShell.reset();
    // The chat store keeps what is stored, as the real one does.
    const stored = seeded();
    fakeShell.answer('chat_history_replace_messages', (args) => {
      stored[String(args.sessionId)] = args.messages as never;
      return null;
    });
    fakeShell.answer('chat_history_get_workspace', () => ({ lastActiveSessionId: 's1', lastActiveProviderId: 'gateway', tabSessionIds: ['s1', 's2'] }));
    fakeShell.answer('chat_history_get_session', (args) => ({
      session: summary(String(args.sessionId)),
      messages: stored[String(args.sessionId)],
      composerDraft: '',
      settings: { mode: 'general', tone: 'default', contextPaths: [] },
    }));
    fakeShell.answer('chat_history_list_open_sessions', () => [summary('s1'), summary('s2')]);
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it('streams a reply into its own chat, in order, while another chat is shown, and stores it with that chat only', async () => {
    const gw = gateway();
    const m = await mountChatHooks(useSendingHooks);
    await settle();
    expect(m.core.view.activeId).toBe('s1');
    const { tabs, send, persistence } = m.hooks();

    await act(async () => persistence.onComposerInput('second question'));
    await act(async () => void send.sendMessage());
    await settle();
    expect(gw.requests).toHaveLength(1);
    expect(gw.requests[0].chatId).toBe('s1');
    await gw.write(0, { content: 'Hel' });

    await act(async () => tabs.switchToTab('s2'));
    await gw.write(0, { content: 'lo, ' });
    await gw.write(0, { content: 'world' });
    // The hidden chat's reply draws nothing into the chat on screen.
    expect(shownChatId(m.core.view)).toBe('s2');
    expect(spoken(m.hooks().shown)).toEqual(['user: other chat']);
    await gw.write(0, { done: true });

    await act(async () => tabs.switchToTab('s1'));
    expect(spoken(m.hooks().shown)).toEqual(['user: first question', 'assistant: first answer', 'user: second question', 'assistant: Hello, world']);
    expect(storedRowsOf('s1').at(-1)).toEqual(spoken(m.hooks().shown));
    expect(
      storedRowsOf('s2')
        .flat()
        .filter((row) => row.includes('second question') || row.includes('world')),
    ).toEqual([]);
    await m.unmount();
  });

  it('shows a chat whose reply streamed while it was hidden with what arrived, and draws the rest as it streams', async () => {
    const gw = gateway();
    const m = await mountChatHooks(useSendingHooks);
    await settle();
    const { tabs, send, persistence } = m.hooks();
    await act(async () => persistence.onComposerInput('second question'));
    await act(async () => void send.sendMessage());
    await settle();
    await gw.write(0, { content: 'Hel' });
    await act(async () => tabs.switchToTab('s2'));
    await gw.write(0, { webSearch: { status: 'failed', message: 'no search today' } });
    await gw.write(0, { content: 'lo, ' });
    expect(spoken(m.hooks().shown)).toEqual(['user: other chat']);
    expect(m.hooks().webSearch).toBeNull();

    // Back while the reply still streams: the chat is shown from its record at once.
    await act(async () => tabs.switchToTab('s1'));
    const asked = ['user: first question', 'assistant: first answer', 'user: second question'];
    expect(shownChatId(m.core.view)).toBe('s1');
    expect(spoken(m.hooks().shown)).toEqual([...asked, 'assistant: Hello, ']);
    expect(m.hooks().webSearch).toEqual({ status: 'failed', message: 'no search today' });
    await gw.write(0, { content: 'world' });
    expect(spoken(m.hooks().shown)).toEqual([...asked, 'assistant: Hello, world']);
    expect(m.hooks().shown).toBe(m.core.runtimes.get('s1')?.messages);
    await gw.write(0, { done: true });
    expect(spoken(m.hooks().shown)).toEqual([...asked, 'assistant: Hello, world']);
    expect(storedRowsOf('s1').at(-1)).toEqual([...asked, 'assistant: Hello, world']);
    await m.unmount();
  });

  it('a send made while a new chat is being made goes into the new chat, never the one left', async () => {
    const gw = gateway();
    let made: (id: string) => void = () => undefined;
    fakeShell.answer('chat_history_create_session', () => new Promise<string>((resolve) => (made = resolve)));
    const m = await mountChatHooks(useSendingHooks);
    await settle();
    const { tabs, send, persistence } = m.hooks();

    let creating: Promise<void> = Promise.resolve();
    await act(async () => {
      creating = tabs.newChat();
    });
    await act(async () => persistence.onComposerInput('for the new chat'));
    await act(async () => void send.sendMessage());
    await settle();
    // Nothing is sent before the new chat exists, and the text stays in the composer meanwhile.
    expect(gw.requests).toHaveLength(0);
    expect(m.core.view.composer).toBe('for the new chat');

    await act(async () => {
      made('s3');
      await creating;
    });
    await settle();
    expect(gw.requests.map((r) => [r.chatId, spoken(r.messages)])).toEqual([['s3', ['user: for the new chat']]]);
    await gw.write(0, { content: 'fresh reply' });
    await gw.write(0, { done: true });
    expect(m.core.view.activeId).toBe('s3');
    expect(spoken(m.hooks().shown)).toEqual(['user: for the new chat', 'assistant: fresh reply']);
    expect(
      storedRowsOf('s1')
        .flat()
        .filter((row) => row.includes('new chat') || row.includes('fresh')),
    ).toEqual([]);
    await m.unmount();
  });

  it('stores a send once before the reply and once when it is finished, with no copy after the pause', async () => {
    const gw = gateway();
    const m = await mountChatHooks(useSendingHooks);
    await settle();
    const { send, persistence } = m.hooks();
    const before = storedRowsOf('s1').length;

    await act(async () => persistence.onComposerInput('second question'));
    await act(async () => void send.sendMessage());
    await settle();
    await gw.write(0, { content: 'an answer' });
    await gw.write(0, { done: true });
    await act(async () => new Promise((resolve) => setTimeout(resolve, PERSIST_DELAY_MS + 150)));
    await settle();
    const asked = ['user: first question', 'assistant: first answer', 'user: second question'];
    expect(storedRowsOf('s1').slice(before)).toEqual([asked, [...asked, 'assistant: an answer']]);
    await m.unmount();
  });

  it.each([
    ['stopped by the user', 'stopped'],
    ['cut off on the way', 'cut'],
  ] as const)('marks a reply %s as unfinished, keeping what arrived', async (_what, how) => {
    const gw = gateway();
    const m = await mountChatHooks(useSendingHooks);
    await settle();
    const { send, persistence } = m.hooks();
    await act(async () => persistence.onComposerInput('second question'));
    await act(async () => void send.sendMessage());
    await settle();
    await gw.write(0, { content: 'half an ans' });
    if (how === 'stopped') await act(async () => send.stopGeneration());
    else await gw.cut(0);
    await settle();
    const last = m.hooks().shown.at(-1)!;
    expect([last.role, last.content, last.unfinished]).toEqual(['assistant', 'half an ans', how]);
    await m.unmount();
  });
});
