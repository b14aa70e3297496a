// The chat workspace's in-memory model and its pure helpers: thread messages, per-chat settings,
// the runtime record of each chat, tab order, rail order and labels, the web-search preference
// and the attached-path lists.
import type { VaultPromptTemplate } from '../../catalogues/catalogueTypes';
import type { ChatHistorySessionSettings, ChatHistorySessionSummary } from './chatHistoryClient';
import { isChatTone, normalizeChatMode, type ChatMode, type ChatTone } from '../settings/chatVocabulary';
import type { WebSearchEvent, WebSearchResult } from '../gateway/gatewayClient';
import { cutWithEllipsis } from './textCuts';

export const NO_SESSION_DRAFT_KEY = '__no_session__';
export const MAX_GENERATING_CHATS = 3;
export const TAB_LABEL_LIMIT = 56;
export const TITLE_PREVIEW_LIMIT = 80;

export interface ChatThreadMessage {
  role: 'user' | 'assistant';
  content: string;
  reasoning?: string;
  webSearchPending?: boolean;
  webSearchQuery?: string;
  webSources?: WebSearchResult[];
  /** A reply that did not come to its end: stopped by the user, or cut off on the way. */
  unfinished?: 'stopped' | 'cut';
}

export type WebSearchPref = 'auto' | 'off';

export interface ChatSettings {
  mode: ChatMode;
  tone: ChatTone;
  templateStableKey: string;
  webSearchPref: WebSearchPref;
  richReplies: boolean;
  renderMarkdown: boolean;
  contextPaths: string[];
}

/** A chat's record, changed only through its store (see chatRuntimes.ts). */
export interface ChatTabRuntime {
  readonly messages: ChatThreadMessage[];
  readonly settings: ChatSettings;
  readonly composerDraft: string;
  readonly status: 'idle' | 'generating';
  readonly abortController: AbortController | null;
  readonly webSearchEvent: WebSearchEvent | null;
  /** A gateway failure of a reply that streamed while the chat was hidden, shown on return. */
  readonly gatewayError?: { kind: 'generic'; message: string } | null;
}

export function normalizeWebSearchPref(value: unknown): WebSearchPref {
  return typeof value === 'string' && value.trim() === 'off' ? 'off' : 'auto';
}

export function isWebSearchOn(value: unknown): boolean {
  return normalizeWebSearchPref(value) !== 'off';
}

export function webSearchChipLabel(value: unknown): string {
  return isWebSearchOn(value) ? 'Web on' : 'Web off';
}

export function toggleWebSearchPref(value: unknown): WebSearchPref {
  return isWebSearchOn(value) ? 'off' : 'auto';
}

export function webSearchRequestValue(value: unknown): 'auto' | false {
  return isWebSearchOn(value) ? 'auto' : false;
}

export function normalizeContextPathList(paths: readonly string[] | null | undefined): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const raw of paths ?? []) {
    if (typeof raw !== 'string') continue;
    const path = raw.trim().replace(/\\/g, '/');
    if (path === '' || seen.has(path)) continue;
    seen.add(path);
    out.push(path);
  }
  return out;
}

export function mergeContextPathLists(a: readonly string[], b: readonly string[]): string[] {
  return normalizeContextPathList([...a, ...b]);
}

export function normalizeSessionSettings(stored: Partial<ChatHistorySessionSettings> | null | undefined): ChatSettings {
  const s = stored ?? {};
  const tone = typeof s.tone === 'string' ? s.tone.trim() : 'default';
  return {
    mode: normalizeChatMode(s.mode),
    tone: isChatTone(tone) ? tone : 'default',
    templateStableKey: typeof s.templateStableKey === 'string' ? s.templateStableKey : '',
    webSearchPref: normalizeWebSearchPref(s.webSearchPref),
    richReplies: Boolean(s.richReplies),
    renderMarkdown: s.renderMarkdown !== false,
    contextPaths: Array.isArray(s.contextPaths) ? [...s.contextPaths] : [],
  };
}

export function moveToFront(list: readonly string[], id: string | null | undefined): string[] {
  if (!id) return [...list];
  return [id, ...list.filter((x) => x !== id)];
}

/** Sets or clears one id; the same set comes back when nothing changes, so nothing redraws. */
export function markGenerating(set: ReadonlySet<string>, id: string, on: boolean): ReadonlySet<string> {
  if (set.has(id) === on) return set;
  const next = new Set(set);
  if (on) next.add(id);
  else next.delete(id);
  return next;
}

export function countGeneratingTabs(runtimes: { values(): Iterable<ChatTabRuntime> }): number {
  let n = 0;
  for (const r of runtimes.values()) if (r.status === 'generating') n += 1;
  return n;
}

export function orderOpenChats(sessions: readonly ChatHistorySessionSummary[], tabs: readonly string[]): ChatHistorySessionSummary[] {
  if (sessions.length === 0) return [];
  const byId = new Map(sessions.map((s) => [s.id, s]));
  const out: ChatHistorySessionSummary[] = [];
  const placed = new Set<string>();
  for (const id of tabs) {
    const s = byId.get(id);
    if (!s || placed.has(id)) continue;
    placed.add(id);
    out.push(s);
  }
  for (const s of sessions) if (!placed.has(s.id)) out.push(s);
  return out;
}

// One formatter for every entry: making one per call, as toLocaleString does, costs more than the
// rest of drawing the rail.
let railTimeFormat: Intl.DateTimeFormat | null = null;

export function formatRailTime(millis: number): string {
  try {
    const date = new Date(millis);
    if (Number.isNaN(date.getTime())) return '';
    railTimeFormat ??= new Intl.DateTimeFormat(undefined, { dateStyle: 'short', timeStyle: 'short' });
    return railTimeFormat.format(date);
  } catch {
    return '';
  }
}

const collapse = (text: string) => text.replace(/\s+/g, ' ').trim();
const LEGACY_TITLE = /^(?:openai|anthropic|deepseek|xai|kimi)\s*\u00B7\s*[\s\S]+$/i;

export function firstUserPreview(summary: Pick<ChatHistorySessionSummary, 'firstUserPreview'>): string {
  return collapse(summary.firstUserPreview ?? '');
}

export function chatTabLabel(summary: Pick<ChatHistorySessionSummary, 'firstUserPreview' | 'titlePreview'>): string {
  let source = firstUserPreview(summary);
  if (source === '') {
    const title = (summary.titlePreview ?? '').trim();
    if (title !== '' && !LEGACY_TITLE.test(title)) source = title;
  }
  if (source === '') return 'New chat';
  return cutWithEllipsis(collapse(source), TAB_LABEL_LIMIT);
}

export function sortTemplates(templates: readonly VaultPromptTemplate[]): VaultPromptTemplate[] {
  const collator = new Intl.Collator();
  return [...templates].sort((a, b) => a.sortOrder - b.sortOrder || collator.compare(a.label, b.label));
}

/** The messages a stored thread shows: only user and assistant rows, role and text. */
export function storedThread(rows: readonly { role: string; content: string }[]): ChatThreadMessage[] {
  const out: ChatThreadMessage[] = [];
  for (const r of rows) if (r.role === 'user' || r.role === 'assistant') out.push({ role: r.role, content: r.content });
  return out;
}

export function threadRows(thread: readonly ChatThreadMessage[]): { role: 'user' | 'assistant'; content: string }[] {
  return thread.map((m) => ({ role: m.role, content: m.content }));
}

/** Whether a reply placeholder still holds nothing worth keeping. */
export function isEmptyPlaceholder(message: ChatThreadMessage | undefined): boolean {
  return (
    message !== undefined &&
    message.role === 'assistant' &&
    message.content === '' &&
    (message.reasoning ?? '').trim() === '' &&
    !message.webSearchPending &&
    (message.webSources ?? []).length === 0
  );
}

export interface ContextPick {
  paths: string[];
  notice: string | null;
  /** Identifies the choice, so the same cap notice is not shown twice in a row. */
  choiceKey: string | null;
}

export function pickContextPathsForSend(options: {
  vaultRoot: string | null;
  paths: readonly string[];
  scores: Readonly<Record<string, number>>;
  cap: number;
  lastAnnouncedKey: string | null;
}): ContextPick {
  const { vaultRoot, paths, scores, cap } = options;
  if (!vaultRoot || paths.length === 0) return { paths: [], notice: null, choiceKey: null };
  if (paths.length <= cap) return { paths: [...paths], notice: null, choiceKey: null };
  const scoreOf = (p: string) => (typeof scores[p] === 'number' ? scores[p] : 0);
  const chosen = paths
    .map((p, i) => ({ p, i }))
    .sort((a, b) => scoreOf(b.p) - scoreOf(a.p) || a.i - b.i)
    .slice(0, cap)
    .map((x) => x.p);
  const choiceKey = `${chosen.join('|')}\n${cap}\n${paths.length}`;
  const notice = choiceKey === options.lastAnnouncedKey ? null : `Using the ${cap} strongest-ranked of ${paths.length} selected files as vault context.`;
  return { paths: chosen, notice, choiceKey };
}
