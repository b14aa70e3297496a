import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../../shell/testing/fakeShell';

vi.mock('../../shell/ipc', async () => {
  const { fakeShell } = await import('../../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});

const { mountChatHooks, settle } = await import('../testing/mountChatHooks');
const { PERSIST_DELAY_MS, useChatPersistence } = await import('./useChatPersistence');
const { shownThread } = await import('../core/chatRuntimes');

const summary = (id: string) => ({ id, providerId: 'gateway', model: 'general', titlePreview: id, status: 'open', createdAt: 1, updatedAt: 1, tabOrder: 0 });
const usePersistence = (core: Parameters<typeof useChatPersistence>[0], generating: { generatingIds: ReadonlySet<string> }) =>
  useChatPersistence(core, generating.generatingIds);
const stores = () =>
  fakeShell.calls.filter((c) => c.cmd === 'chat_history_replace_messages').map((c) => (c.args.messages as { content: string }[]).map((r) => r.content));

describe('what the chat hooks keep in the chat store', () => {
  beforeEach(() => {
    localStorage.clear();
    fakeShell.reset();
    fakeShell.answer('chat_history_get_workspace', () => ({ lastActiveSessionId: 's1', lastActiveProviderId: 'gateway', tabSessionIds: ['s1'] }));
    fakeShell.answer('chat_history_get_session', () => ({
      session: summary('s1'),
      messages: [{ role: 'user', content: 'stored' }],
      composerDraft: '',
      settings: {},
    }));
  });
  afterEach(() => vi.useRealTimers());

  it('drops an open-sessions list that answers after a newer load was asked for', async () => {
    const answers: ((list: unknown) => void)[] = [];
    fakeShell.answer('chat_history_list_open_sessions', () => new Promise((resolve) => answers.push(resolve)));
    const m = await mountChatHooks(usePersistence);
    await settle();
    // The first load at start and the one the restore asks for once the tabs are back.
    expect(answers).toHaveLength(2);
    await act(async () => answers[1]([summary('s1'), summary('newer')]));
    await act(async () => answers[0]([summary('older')]));
    await settle();
    expect(m.core.view.openSessions.map((s) => s.id)).toEqual(['s1', 'newer']);
    expect(m.core.summaries.has('older')).toBe(false);
    await m.unmount();
  });

  it("shows a chat's new mode in the rail as soon as it is stored, without reading the list again", async () => {
    fakeShell.answer('chat_history_list_open_sessions', () => [summary('s1'), summary('s2')]);
    const m = await mountChatHooks(usePersistence);
    await settle();
    const lists = fakeShell.commands().filter((c) => c === 'chat_history_list_open_sessions').length;
    await act(async () => m.core.saveSessionSettings('s1', { mode: 'research' }));
    await settle();
    expect(m.core.view.openSessions.map((s) => [s.id, s.model])).toEqual([
      ['s1', 'research'],
      ['s2', 'general'],
    ]);
    expect(m.core.summaries.get('s1')?.model).toBe('research');
    expect(fakeShell.calls.filter((c) => c.cmd === 'chat_history_update_session_settings').map((c) => c.args)).toEqual([
      { sessionId: 's1', patch: { mode: 'research' } },
    ]);
    expect(fakeShell.commands().filter((c) => c === 'chat_history_list_open_sessions').length).toBe(lists);
    await m.unmount();
  });

  it('writes back no thread it only read, so a change another window stored meanwhile stays', async () => {
    fakeShell.answer('chat_history_list_open_sessions', () => [summary('s1')]);
    const m = await mountChatHooks(usePersistence);
    await settle();
    expect(shownThread(m.core).map((r) => r.content)).toEqual(['stored']);
    const pause = () => act(async () => new Promise((resolve) => setTimeout(resolve, PERSIST_DELAY_MS + 150)));
    await pause();
    expect(stores()).toEqual([]);
    // A change made here is stored, and stored once.
    await act(async () => m.core.runtimes.change('s1', { messages: [...shownThread(m.core), { role: 'user' as const, content: 'mine' }] }));
    await pause();
    await pause();
    expect(stores()).toEqual([['stored', 'mine']]);
    await m.unmount();
  });

  it('stores the shown thread once, 550 ms after its last change, and never while its reply streams', async () => {
    fakeShell.answer('chat_history_list_open_sessions', () => [summary('s1')]);
    const m = await mountChatHooks(usePersistence);
    await settle();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const before = stores().length;
    const show = async (contents: string[]) =>
      act(async () => m.core.runtimes.change('s1', { messages: contents.map((content) => ({ role: 'user' as const, content })) }));
    const wait = async (ms: number) => act(async () => void vi.advanceTimersByTime(ms));

    await show(['a']);
    await wait(300);
    await show(['a', 'b']);
    await wait(PERSIST_DELAY_MS - 1);
    expect(stores().length).toBe(before);
    await wait(1);
    expect(stores().slice(before)).toEqual([['a', 'b']]);

    await act(async () => m.core.generating.markGenerating('s1', true));
    await show(['a', 'b', 'c']);
    await wait(PERSIST_DELAY_MS * 3);
    expect(stores().slice(before)).toEqual([['a', 'b']]);
    await act(async () => m.core.generating.markGenerating('s1', false));
    await wait(PERSIST_DELAY_MS);
    expect(stores().slice(before)).toEqual([
      ['a', 'b'],
      ['a', 'b', 'c'],
    ]);
    await m.unmount();
  });
});
