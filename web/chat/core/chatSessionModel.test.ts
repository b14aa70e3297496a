import { describe, expect, it } from 'vitest';
import {
  chatTabLabel,
  countGeneratingTabs,
  formatRailTime,
  isEmptyPlaceholder,
  markGenerating,
  mergeContextPathLists,
  moveToFront,
  normalizeContextPathList,
  normalizeSessionSettings,
  orderOpenChats,
  pickContextPathsForSend,
  sortTemplates,
  storedThread,
  toggleWebSearchPref,
  webSearchChipLabel,
  webSearchRequestValue,
  type ChatTabRuntime,
  type ChatThreadMessage,
} from './chatSessionModel';
import type { ChatHistorySessionSummary } from './chatHistoryClient';

const summary = (id: string, patch: Partial<ChatHistorySessionSummary> = {}): ChatHistorySessionSummary => ({
  id,
  providerId: 'gateway',
  model: 'general',
  titlePreview: null,
  firstUserPreview: null,
  status: 'open',
  createdAt: 0,
  updatedAt: 0,
  tabOrder: 0,
  lastMessageAt: null,
  ...patch,
});

describe('chatTabLabel', () => {
  it.each([
    { first: '  two\n lines  \n', title: null, label: 'two lines' },
    { first: null, title: 'anthropic · Claude', label: 'New chat' },
    { first: '', title: 'OpenAI·gpt', label: 'New chat' },
    { first: '   ', title: ' My   title ', label: 'My title' },
    { first: null, title: 'anthropic', label: 'anthropic' },
    { first: 'x'.repeat(60), title: null, label: `${'x'.repeat(55)}…` },
    { first: 'x'.repeat(56), title: null, label: 'x'.repeat(56) },
    { first: `${'x'.repeat(54)}😀😀`, title: null, label: `${'x'.repeat(54)}…` },
    { first: null, title: null, label: 'New chat' },
  ])('$first / $title', ({ first, title, label }) => {
    expect(chatTabLabel({ firstUserPreview: first, titlePreview: title })).toBe(label);
  });
});

describe('normalizeSessionSettings', () => {
  it.each([
    {
      stored: {},
      settings: { mode: 'general', tone: 'default', templateStableKey: '', webSearchPref: 'auto', richReplies: false, renderMarkdown: true, contextPaths: [] },
    },
    {
      stored: {
        mode: 'research',
        tone: ' coach ',
        templateStableKey: 't',
        webSearchPref: ' off ',
        richReplies: true,
        renderMarkdown: false,
        contextPaths: ['a'],
      },
      settings: {
        mode: 'research',
        tone: 'coach',
        templateStableKey: 't',
        webSearchPref: 'off',
        richReplies: true,
        renderMarkdown: false,
        contextPaths: ['a'],
      },
    },
    {
      stored: { mode: 'Research', tone: 'loud', webSearchPref: 'never', renderMarkdown: 0 as unknown as boolean },
      settings: { mode: 'general', tone: 'default', templateStableKey: '', webSearchPref: 'auto', richReplies: false, renderMarkdown: true, contextPaths: [] },
    },
  ])('$stored', ({ stored, settings }) => {
    expect(normalizeSessionSettings(stored)).toEqual(settings);
  });
});

describe('web search preference', () => {
  it.each([
    { pref: 'auto', label: 'Web on', toggled: 'off', request: 'auto' },
    { pref: ' off', label: 'Web off', toggled: 'auto', request: false },
    { pref: undefined, label: 'Web on', toggled: 'off', request: 'auto' },
  ])('$pref', ({ pref, label, toggled, request }) => {
    expect([webSearchChipLabel(pref), toggleWebSearchPref(pref), webSearchRequestValue(pref)]).toEqual([label, toggled, request]);
  });
});

describe('lists', () => {
  it('context path lists are trimmed, slash-separated and first-seen unique', () => {
    expect(normalizeContextPathList([' a\\b.md ', 'a/b.md', '', 'c.md'])).toEqual(['a/b.md', 'c.md']);
    expect(mergeContextPathLists(['c.md'], ['a\\b.md', 'c.md'])).toEqual(['c.md', 'a/b.md']);
  });

  it.each([
    { list: ['a', 'b', 'c'], id: 'b', out: ['b', 'a', 'c'] },
    { list: ['a'], id: 'z', out: ['z', 'a'] },
    { list: ['a'], id: null, out: ['a'] },
  ])('moveToFront $list $id', ({ list, id, out }) => {
    expect(moveToFront(list, id)).toEqual(out);
  });

  it('orderOpenChats puts tabs first in tab order, then the rest in list order; unknown tabs have no entry', () => {
    const sessions = [summary('s1'), summary('s2'), summary('s3'), summary('s4')];
    expect(orderOpenChats(sessions, ['s3', 'gone', 's1', 's3']).map((s) => s.id)).toEqual(['s3', 's1', 's2', 's4']);
    expect(orderOpenChats([], ['s1'])).toEqual([]);
  });

  it('the generating set keeps its identity when a mark changes nothing', () => {
    const empty: ReadonlySet<string> = new Set();
    const one = markGenerating(empty, 'a', true);
    expect(one).not.toBe(empty);
    expect(markGenerating(one, 'a', true)).toBe(one);
    expect(markGenerating(one, 'b', false)).toBe(one);
    expect([...markGenerating(one, 'a', false)]).toEqual([]);
  });

  it('countGeneratingTabs counts records, not the shown state', () => {
    const rec = (status: 'idle' | 'generating') => ({ status }) as ChatTabRuntime;
    expect(
      countGeneratingTabs(
        new Map([
          ['a', rec('generating')],
          ['b', rec('idle')],
          ['c', rec('generating')],
        ]),
      ),
    ).toBe(2);
  });

  it('templates by sort order, then label', () => {
    const t = (label: string, sortOrder: number) => ({ stableKey: label, label, sortOrder }) as never;
    expect(sortTemplates([t('b', 1), t('c', 0), t('a', 1)]).map((x: { label: string }) => x.label)).toEqual(['c', 'a', 'b']);
  });

  it('stored threads keep only user and assistant rows', () => {
    expect(
      storedThread([
        { role: 'system', content: 's' },
        { role: 'user', content: 'u' },
        { role: 'assistant', content: 'a' },
      ]),
    ).toEqual([
      { role: 'user', content: 'u' },
      { role: 'assistant', content: 'a' },
    ]);
  });

  it('rail time is empty for a time that cannot be formatted', () => {
    expect(formatRailTime(Number.NaN)).toBe('');
    expect(formatRailTime(Date.UTC(2026, 0, 2, 3, 4))).not.toBe('');
  });

  it.each([
    { m: { role: 'assistant', content: '' }, empty: true },
    { m: { role: 'assistant', content: '', reasoning: '  ' }, empty: true },
    { m: { role: 'assistant', content: '', reasoning: 'r' }, empty: false },
    { m: { role: 'assistant', content: '', webSearchPending: true }, empty: false },
    { m: { role: 'assistant', content: '', webSources: [{ url: 'u', title: 't' }] }, empty: false },
    { m: { role: 'user', content: '' }, empty: false },
  ] as { m: ChatThreadMessage; empty: boolean }[])('placeholder $m', ({ m, empty }) => {
    expect(isEmptyPlaceholder(m)).toBe(empty);
  });
});

describe('pickContextPathsForSend', () => {
  const eight = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'];
  const scores = { a: 0.1, b: 0.9, c: 0.5, d: 0.9, e: 0.2, f: 0.8, g: 0, h: 0.3 };

  it.each([
    { name: 'no vault', vaultRoot: null, paths: eight, cap: 3, chosen: [], notice: null },
    { name: 'under the cap', vaultRoot: '/v', paths: ['a', 'b'], cap: 3, chosen: ['a', 'b'], notice: null },
    {
      name: 'over the cap: strongest, ties in list order',
      vaultRoot: '/v',
      paths: eight,
      cap: 3,
      chosen: ['b', 'd', 'f'],
      notice: 'Using the 3 strongest-ranked of 8 selected files as vault context.',
    },
    {
      name: 'missing scores count 0',
      vaultRoot: '/v',
      paths: ['x', 'y', 'b'],
      cap: 2,
      chosen: ['b', 'x'],
      notice: 'Using the 2 strongest-ranked of 3 selected files as vault context.',
    },
  ])('$name', ({ vaultRoot, paths, cap, chosen, notice }) => {
    const pick = pickContextPathsForSend({ vaultRoot, paths, scores, cap, lastAnnouncedKey: null });
    expect([pick.paths, pick.notice]).toEqual([chosen, notice]);
  });

  it('announces a choice once, and again when the cap changes', () => {
    const first = pickContextPathsForSend({ vaultRoot: '/v', paths: eight, scores, cap: 3, lastAnnouncedKey: null });
    const again = pickContextPathsForSend({ vaultRoot: '/v', paths: eight, scores, cap: 3, lastAnnouncedKey: first.choiceKey });
    const other = pickContextPathsForSend({ vaultRoot: '/v', paths: eight, scores, cap: 4, lastAnnouncedKey: first.choiceKey });
    expect(again.notice).toBeNull();
    expect(other.notice).toBe('Using the 4 strongest-ranked of 8 selected files as vault context.');
  });
});
