import { describe, expect, it } from 'vitest';
import { createChatRuntimes, shownChatId, shownThread, type ChatRuntimes } from './chatRuntimes';
import type { ChatTabRuntime, ChatThreadMessage } from './chatSessionModel';
import { initialView, type OpeningChat, type WorkspaceView } from './chatWorkspaceView';

const said = (content: string): ChatThreadMessage[] => [{ role: 'user', content }];
const record = (content: string): ChatTabRuntime => ({
  messages: said(content),
  settings: { mode: 'general', tone: 'default', templateStableKey: '', webSearchPref: 'auto', richReplies: false, renderMarkdown: true, contextPaths: [] },
  composerDraft: '',
  status: 'idle',
  abortController: null,
  webSearchEvent: null,
});
const opening = (id: string, prev: string | null): OpeningChat => ({ id, prev, knownDraft: null, typedBeforeLeaving: null, done: Promise.resolve() });

describe("the chats' runtime records", () => {
  const cases: { name: string; steps: (r: ChatRuntimes) => void; a: string | null; told: number }[] = [
    { name: 'a record set is told', steps: (r) => r.set('a', record('one')), a: 'one', told: 1 },
    { name: 'a change sets the fields given', steps: (r) => (r.set('a', record('one')), r.change('a', { messages: said('two') })), a: 'two', told: 2 },
    { name: 'a change of a chat without a record makes none and tells no one', steps: (r) => r.change('a', { messages: said('two') }), a: null, told: 0 },
    { name: 'a record deleted is told', steps: (r) => (r.set('a', record('one')), r.delete('a')), a: null, told: 2 },
    { name: 'deleting a chat without a record tells no one', steps: (r) => r.delete('a'), a: null, told: 0 },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const runtimes = createChatRuntimes();
      let told = 0;
      runtimes.subscribe(() => (told += 1));
      c.steps(runtimes);
      expect(runtimes.get('a')?.messages[0].content ?? null).toBe(c.a);
      expect(told).toBe(c.told);
    });
  }

  it('changes a record by making a new one, so what was drawn from the old one stays as it was', () => {
    const runtimes = createChatRuntimes();
    const first = record('one');
    runtimes.set('a', first);
    runtimes.change('a', { status: 'generating' });
    expect(first.status).toBe('idle');
    expect(runtimes.get('a')).not.toBe(first);
    // The thread is the same array until the thread itself changes.
    expect(runtimes.get('a')?.messages).toBe(first.messages);
  });
});

describe('the thread on screen', () => {
  const view = (patch: Partial<WorkspaceView>): WorkspaceView => ({ ...initialView(), ...patch });
  const cases: { name: string; view: WorkspaceView; shown: string | null; thread: string[] }[] = [
    { name: 'the active chat', view: view({ activeId: 'a' }), shown: 'a', thread: ['in a'] },
    { name: 'the chat before while a chosen chat is read', view: view({ activeId: 'b', opening: opening('b', 'a') }), shown: 'a', thread: ['in a'] },
    { name: 'nothing while the first chosen chat is read', view: view({ activeId: 'b', opening: opening('b', null) }), shown: null, thread: [] },
    { name: 'nothing with no chat current', view: view({ activeId: null }), shown: null, thread: [] },
    { name: 'nothing for a chat without a record', view: view({ activeId: 'c' }), shown: 'c', thread: [] },
  ];
  for (const c of cases) {
    it(`is ${c.name}`, () => {
      const runtimes = createChatRuntimes();
      runtimes.set('a', record('in a'));
      runtimes.set('b', record('in b'));
      expect(shownChatId(c.view)).toBe(c.shown);
      expect(shownThread({ view: c.view, runtimes }).map((m) => m.content)).toEqual(c.thread);
    });
  }

  it('is the same empty thread each time, so a subscription draws nothing again for it', () => {
    const runtimes = createChatRuntimes();
    const none = view({ activeId: null });
    expect(shownThread({ view: none, runtimes })).toBe(shownThread({ view: none, runtimes }));
  });
});
