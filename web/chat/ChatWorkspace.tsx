// The Chat view: the open-chats rail, a header, the message list and the composer. Every chat is
// a session of the chat store; replies stream from the gateway into each chat's runtime record,
// which lives outside the rendered state so that a hidden chat's stream redraws nothing.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { Copy, Loader2, Plus, SendHorizontal, Sparkles, Square } from 'lucide-react';
import type { VaultPromptOutputPreset, VaultPromptTemplate, VaultTaxonomyCategory } from '../catalogues/catalogueTypes';
import type { SemanticStrictness, VaultEntry } from '../files/vault/vaultTypes';
import { useAuth } from '../shell/auth/useAuth';
import { isDesktopShell } from '../shell/platform';
import { buildChatInstruction } from './chatInstruction';
import { chatHistoryClient, type ChatHistorySessionSummary, type ChatHistorySettingsPatch } from './chatHistoryClient';
import { readChatRailOpen, readMaxContextFiles, readNewChatDefaults, writeChatRailOpen } from './chatPreferences';
import {
  countGeneratingTabs,
  isEmptyPlaceholder,
  MAX_GENERATING_CHATS,
  mergeContextPathLists,
  moveToFront,
  NO_SESSION_DRAFT_KEY,
  normalizeContextPathList,
  normalizeSessionSettings,
  orderOpenChats,
  pickContextPathsForSend,
  sortTemplates,
  storedThread,
  threadRows,
  TITLE_PREVIEW_LIMIT,
  webSearchRequestValue,
  normalizeWebSearchPref,
  type ChatSettings,
  type ChatTabRuntime,
  type ChatThreadMessage,
  chatTabLabel,
} from './chatSessionModel';
import { isChatTone, normalizeChatMode } from './chatVocabulary';
import { ChatAttachFilesDialog } from './ChatAttachFilesDialog';
import { ChatThread } from './ChatThread';
import { ChatRail } from './ChatRail';
import { ChatSettingsBar } from './ChatSettingsBar';
import { MessageCopyMenu } from './MessageCopyMenu';
import { WebSearchStatus } from './WebSearchStatus';
import { CloseChatDialog } from './CloseChatDialog';
import {
  compressButtonTooltip,
  compressMeter,
  compressMinTailChars,
  longThreadDialogChars,
  longThreadNoticeChars,
  noticeFlagsForCount,
  nothingToCompressToast,
  splitPinnedTail,
  threadCharCount,
} from './compression';
import { CompressDialog, LongThreadBanner, LongThreadDialog } from './CompressionViews';
import { readChatContextFiles } from './contextFiles';
import {
  gatewayProviderId,
  GatewaySummaryError,
  requestGatewaySummary,
  streamGatewayChat,
  type GatewayHttpError,
  type WebSearchEvent,
} from './gatewayClient';
import { cutCodeUnits } from './textCuts';
import { useGeneratingSessions } from './useGeneratingSessions';
import { MemoryPackLibraryDialog } from '../packs/MemoryPackLibraryDialog';
import { automationClient } from '../catalogues/automationClient';
import { SaveClassifiedNoteDialog } from '../files/dialogs/SaveClassifiedNoteDialog';
import type { SavedNote } from '../files/dialogs/savedNote';
import { firstHeading } from '../files/notes/noteText';
import { invoke } from '../shell/ipc';
import { useVaultExportJob } from './VaultExportJobProvider';
import { runVaultSaveJob } from './vaultSaveRun';
import './chat.css';

export type FilesContextHandler = (paths: string[]) => void;

export interface ChatWorkspaceProps {
  embedded: boolean;
  open: boolean;
  onClose(): void;
  vaultRoot: string | null;
  rankedContextPaths: string[];
  rankedContextScores: Record<string, number>;
  onContextCapToast(message: string): void;
  onCopyToast(message: string): void;
  vaultTaxonomy: VaultTaxonomyCategory[];
  vaultPromptOutputPresets: VaultPromptOutputPreset[];
  vaultPromptTemplates: VaultPromptTemplate[];
  pendingComposerDraft: string | null;
  onConsumedComposerDraft(): void;
  vaultEntries: VaultEntry[];
  semanticStrictness: SemanticStrictness;
  showSemanticDebugScores: boolean;
  showSearchMatchBadges: boolean;
  semanticThresholdBias: number;
  semanticMaxExpansion: number;
  onSyncSessionContextToFiles(paths: string[], scores: Record<string, number>): void;
  onRegisterFilesContextHandler(handler: FilesContextHandler): void;
  onNewChatClearVaultContext(): void;
  onVaultAfterClassifiedSave(paths: string[]): void;
  onRefreshVaultTaxonomy(): Promise<void>;
  onRegisterVaultExportReview(handler: (() => void) | null): void;
  onStartMemoryPackInChat(packId: string): void;
}

const DRAFT_STORE_DELAY_MS = 450;
const PERSIST_DELAY_MS = 550;
const COPIED_MS = 1500;
const FOLLOW_DISTANCE_PX = 64;
const COMPOSER_LINE_PX = 20;
const COMPOSER_INSETS_PX = 12;
const COMPOSER_MIN_ROWS = 4;
const COMPOSER_MAX_ROWS = 10;

const SIGN_IN_LINE = 'Sign in to use AI chat. Open Settings → Account.';
const LIMIT_LINE = `Up to ${MAX_GENERATING_CHATS} chats can generate at once. Stop one or wait for it to finish.`;
const NO_VAULT_LINE = 'Choose a library folder in Settings before sending with vault context.';

type DisplaySettings = Omit<ChatSettings, 'contextPaths'>;

/** What the workspace shows; kept in a ref so that asynchronous steps always read the latest. */
interface WorkspaceView {
  tabs: string[];
  activeId: string | null;
  /** True between leaving a chat for a new one and the new one being current. */
  between: boolean;
  shownThread: ChatThreadMessage[];
  shownThreadId: string | null;
  composer: string;
  settings: DisplaySettings;
  openSessions: ChatHistorySessionSummary[];
  errorLine: string | null;
  gatewayError: GatewayHttpError | null;
  busy: string | null;
  railOpen: boolean;
  webSearchEvent: WebSearchEvent | null;
  closeTarget: string | null;
  composerCopied: boolean;
  copiedMessageKey: string | null;
  copyMenu: { text: string; key: string } | null;
  /** Stops the work under the busy overlay, when it can be stopped. */
  busyCancel: (() => void) | null;
  compressOpen: boolean;
  notices: { bannerDismissed: boolean; dialogDismissed: boolean };
  saveDialog: SaveDialogState | null;
}

/** The classified-save dialog, opened for a chat's reviewed summary or for one message. */
interface SaveDialogState {
  purpose: 'export' | 'message';
  /** The chat a reviewed summary belongs to; it is the one marked as saved and closed. */
  sessionId?: string;
  body: string;
  title?: string;
  category?: string;
  tagsComma?: string;
  notice?: string;
  key: number;
}

const SAVE_BUSY_TOOLTIP = 'A vault summary is already in progress. Please wait until it completes.';
// Only the summary becomes the note; the transcript stays in the chat history.
const SAVE_TO_VAULT_TOOLTIP = 'Ask the LLM to summarize this thread and save the summary to the vault as a note; the chat tab then closes';

const noop = () => undefined;

function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  return typeof failure === 'string' ? failure : String(failure);
}

function displayOf(settings: ChatSettings): DisplaySettings {
  const { contextPaths: _paths, ...display } = settings;
  return display;
}

function initialView(): WorkspaceView {
  const defaults = readNewChatDefaults();
  return {
    tabs: [],
    activeId: null,
    between: false,
    shownThread: [],
    shownThreadId: null,
    composer: '',
    settings: {
      mode: defaults.mode,
      tone: defaults.tone,
      templateStableKey: defaults.templateStableKey,
      webSearchPref: defaults.webSearchPref,
      richReplies: defaults.richReplies,
      renderMarkdown: defaults.renderMarkdown,
    },
    openSessions: [],
    errorLine: null,
    gatewayError: null,
    busy: null,
    railOpen: readChatRailOpen(),
    webSearchEvent: null,
    closeTarget: null,
    composerCopied: false,
    copiedMessageKey: null,
    copyMenu: null,
    busyCancel: null,
    compressOpen: false,
    notices: { bannerDismissed: false, dialogDismissed: false },
    saveDialog: null,
  };
}

function sameRows(a: readonly ChatThreadMessage[], b: readonly ChatThreadMessage[]): boolean {
  return a.length === b.length && a.every((m, i) => m.role === b[i].role && m.content === b[i].content);
}

function appendToLast(field: 'content' | 'reasoning', text: string) {
  return (messages: ChatThreadMessage[]): ChatThreadMessage[] => {
    const last = messages[messages.length - 1];
    if (!last || last.role !== 'assistant') return messages;
    const next = messages.slice();
    next[next.length - 1] = { ...last, [field]: (last[field] ?? '') + text };
    return next;
  };
}

function applyWebSearch(event: WebSearchEvent) {
  return (messages: ChatThreadMessage[]): ChatThreadMessage[] => {
    const last = messages[messages.length - 1];
    if (!last || last.role !== 'assistant') return messages;
    let changed: ChatThreadMessage;
    if (event.status === 'querying') changed = { ...last, webSearchPending: true, webSearchQuery: event.query };
    else if (event.status === 'done')
      changed = {
        ...last,
        webSearchPending: false,
        webSearchQuery: event.query ?? last.webSearchQuery,
        webSources: Array.isArray(event.results) ? event.results : [],
      };
    else if (event.status === 'skipped' || event.status === 'failed') changed = { ...last, webSearchPending: false };
    else return messages;
    const next = messages.slice();
    next[next.length - 1] = changed;
    return next;
  };
}

function dropEmptyPlaceholder(messages: ChatThreadMessage[]): ChatThreadMessage[] {
  return isEmptyPlaceholder(messages[messages.length - 1]) ? messages.slice(0, -1) : messages;
}

export function ChatWorkspace(props: ChatWorkspaceProps) {
  const auth = useAuth();
  const desktop = isDesktopShell();
  const store = chatHistoryClient;
  const gen = useGeneratingSessions();

  const [, setTick] = useState(0);
  const rerender = useCallback(() => setTick((t) => t + 1), []);
  const viewRef = useRef<WorkspaceView | null>(null);
  if (viewRef.current === null) viewRef.current = initialView();
  const view = viewRef.current;

  const propsRef = useRef(props);
  propsRef.current = props;
  const tokenRef = useRef<string | null>(null);
  tokenRef.current = auth.session?.access_token ?? null;

  const runtimes = useRef(new Map<string, ChatTabRuntime>()).current;
  const draftCache = useRef(new Map<string, string>()).current;
  const summaries = useRef(new Map<string, ChatHistorySessionSummary>()).current;
  const closedIds = useRef(new Set<string>()).current;
  const preparingSends = useRef(new Set<string>()).current;
  const titled = useRef(new Set<string>()).current;
  const sendCreatedSession = useRef(false);
  /** The new chat being made, so that a send made meanwhile can wait for it. */
  const newChatRun = useRef<Promise<void> | null>(null);
  const sendWaitsForNewChat = useRef(false);
  const workspaceComposerChanges = useRef(0);
  const draftTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const lastAnnouncedChoice = useRef<string | null>(null);
  const openSessionsLoad = useRef(0);
  const handlingPending = useRef(false);
  const seenPending = useRef<string | null>(null);
  const followBottom = useRef(true);
  const endScrollTop = useRef(0);
  const listRef = useRef<HTMLDivElement>(null);
  const composerRef = useRef<HTMLTextAreaElement>(null);
  const [refreshCounter, setRefreshCounter] = useState(0);
  const [packLibraryOpen, setPackLibraryOpen] = useState(false);
  const [attachOpen, setAttachOpen] = useState(false);
  const closeAttach = useCallback(() => setAttachOpen(false), []);
  const bumpOpenSessions = useCallback(() => setRefreshCounter((n) => n + 1), []);

  const chatAvailable = desktop && auth.configured && !auth.loading && Boolean(auth.session?.access_token);
  const sortedTemplates = useMemo(() => sortTemplates(props.vaultPromptTemplates), [props.vaultPromptTemplates]);
  const sortedTemplatesRef = useRef(sortedTemplates);
  sortedTemplatesRef.current = sortedTemplates;

  // ---- small operations on the view -------------------------------------------------------

  const isCurrentChat = useCallback((id: string) => !view.between && view.activeId === id, [view]);

  const showThread = useCallback(
    (id: string | null, thread: ChatThreadMessage[]) => {
      view.shownThread = thread;
      view.shownThreadId = id;
      rerender();
    },
    [view, rerender],
  );

  const setComposerByWorkspace = useCallback(
    (text: string) => {
      workspaceComposerChanges.current += 1;
      view.composer = text;
      rerender();
    },
    [view, rerender],
  );

  const showError = useCallback(
    (failure: unknown) => {
      view.errorLine = failureText(failure);
      rerender();
    },
    [view, rerender],
  );

  const clearErrors = useCallback(() => {
    view.errorLine = null;
    view.gatewayError = null;
  }, [view]);

  const beginBusy = useCallback(
    (text: string, cancel: (() => void) | null = null) => {
      if (view.busy !== null) return false;
      view.busy = text;
      view.busyCancel = cancel;
      rerender();
      return true;
    },
    [view, rerender],
  );

  const endBusy = useCallback(() => {
    view.busy = null;
    view.busyCancel = null;
    rerender();
  }, [view, rerender]);

  const currentSettings = useCallback(
    (): ChatSettings => ({ ...view.settings, contextPaths: normalizeContextPathList(propsRef.current.rankedContextPaths) }),
    [view],
  );

  const syncContextToHost = useCallback((paths: readonly string[], scores?: Record<string, number>) => {
    const { onSyncSessionContextToFiles, rankedContextScores } = propsRef.current;
    if (!onSyncSessionContextToFiles) return;
    const list = normalizeContextPathList(paths);
    let out: Record<string, number>;
    if (scores) out = { ...scores };
    else {
      out = {};
      for (const p of list) out[p] = typeof rankedContextScores[p] === 'number' ? rankedContextScores[p] : 0;
    }
    onSyncSessionContextToFiles(list, out);
  }, []);

  const applySessionSettings = useCallback(
    (settings: ChatSettings) => {
      view.settings = displayOf(settings);
      syncContextToHost(settings.contextPaths);
      rerender();
    },
    [view, syncContextToHost, rerender],
  );

  const saveSessionSettings = useCallback(
    (id: string, patch: ChatHistorySettingsPatch) => {
      store.updateSessionSettings(id, patch).catch(noop);
    },
    [store],
  );

  const storeWorkspace = useCallback(
    () =>
      store.setWorkspace({
        lastActiveSessionId: view.activeId,
        lastActiveProviderId: gatewayProviderId,
        tabSessionIds: view.tabs,
      }),
    [store, view],
  );

  const storeDraft = useCallback((id: string, text: string) => store.setComposerDraft(id, text).catch(noop), [store]);

  const clearDraft = useCallback(
    (id: string) => {
      draftCache.delete(id);
      void storeDraft(id, '');
    },
    [draftCache, storeDraft],
  );

  const snapshotActiveTab = useCallback(() => {
    const id = view.activeId;
    if (!id) return;
    const record = runtimes.get(id);
    const generating = gen.isGenerating(id);
    runtimes.set(id, {
      messages: generating && record ? record.messages : view.shownThread,
      settings: currentSettings(),
      composerDraft: view.composer,
      status: record ? record.status : generating ? 'generating' : 'idle',
      abortController: record ? record.abortController : null,
      webSearchEvent: record ? record.webSearchEvent : view.webSearchEvent,
      gatewayError: record?.gatewayError ?? null,
    });
  }, [view, runtimes, gen, currentSettings]);

  const saveDraftOnLeave = useCallback(() => {
    const id = view.activeId;
    if (draftTimer.current) clearTimeout(draftTimer.current);
    draftTimer.current = null;
    if (!id) return;
    draftCache.set(id, view.composer);
    void storeDraft(id, view.composer);
  }, [view, draftCache, storeDraft]);

  // ---- switching, new chat, closing -------------------------------------------------------

  const switchToTab = useCallback(
    async (id: string, tabList?: string[]) => {
      if (!desktop || view.busy) return;
      snapshotActiveTab();
      saveDraftOnLeave();
      const tabs = moveToFront(tabList ?? view.tabs, id);
      const record = runtimes.get(id);
      if (record && record.status === 'generating') {
        view.activeId = id;
        view.tabs = tabs;
        if (!summaries.has(id)) {
          const now = Date.now();
          summaries.set(id, {
            id,
            providerId: gatewayProviderId,
            model: record.settings.mode,
            titlePreview: null,
            status: 'open',
            createdAt: now,
            updatedAt: now,
            tabOrder: 0,
          });
        }
        applySessionSettings(record.settings);
        setComposerByWorkspace(draftCache.get(id) ?? record.composerDraft);
        view.webSearchEvent = record.webSearchEvent;
        clearErrors();
        showThread(id, record.messages);
        await storeWorkspace();
        bumpOpenSessions();
        return;
      }
      // The chat becomes active only once its read succeeded and it is open, so a failed read
      // never leaves one chat active with another chat's thread.
      const detail = await store.getSession(id);
      if (detail.session.status !== 'open' || detail.session.providerId !== gatewayProviderId) return;
      view.activeId = id;
      view.tabs = tabs;
      summaries.set(id, detail.session);
      const settings = normalizeSessionSettings(detail.settings);
      applySessionSettings(settings);
      const draft = draftCache.get(id) ?? detail.composerDraft ?? '';
      setComposerByWorkspace(draft);
      const stored = storedThread(detail.messages);
      // A reply that finished while the chat was hidden keeps its reasoning and sources.
      const thread = record && sameRows(record.messages, stored) ? record.messages : stored;
      const keptError = record?.gatewayError ?? null;
      runtimes.set(id, {
        messages: thread,
        settings,
        composerDraft: draft,
        status: 'idle',
        abortController: null,
        webSearchEvent: null,
        gatewayError: keptError,
      });
      view.webSearchEvent = null;
      view.errorLine = null;
      view.gatewayError = keptError;
      showThread(id, thread);
      await storeWorkspace();
      bumpOpenSessions();
    },
    [
      desktop,
      view,
      runtimes,
      summaries,
      draftCache,
      store,
      snapshotActiveTab,
      saveDraftOnLeave,
      applySessionSettings,
      setComposerByWorkspace,
      clearErrors,
      showThread,
      storeWorkspace,
      bumpOpenSessions,
    ],
  );

  const newChat = useCallback(
    async ({ clearVaultContext = true }: { clearVaultContext?: boolean } = {}) => {
      if (!desktop || view.busy) return;
      snapshotActiveTab();
      saveDraftOnLeave();
      view.between = true;
      const leftComposer = view.composer;
      const run = makeNewChat();
      newChatRun.current = run;
      try {
        await run;
      } finally {
        if (newChatRun.current === run) newChatRun.current = null;
      }

      async function makeNewChat() {
        try {
          const defaults = readNewChatDefaults();
          const contextPaths = clearVaultContext === false ? normalizeContextPathList(propsRef.current.rankedContextPaths) : [];
          const settings: ChatSettings = {
            mode: defaults.mode,
            tone: defaults.tone,
            templateStableKey: defaults.templateStableKey,
            webSearchPref: 'auto',
            richReplies: defaults.richReplies,
            renderMarkdown: defaults.renderMarkdown,
            contextPaths,
          };
          const id = await store.createSession({
            providerId: gatewayProviderId,
            model: defaults.mode,
            titlePreview: null,
            settings: { ...settings, composerDraft: '' },
          });
          await store.registerTab(id, gatewayProviderId);
          view.tabs = moveToFront([...view.tabs, id], id);
          view.activeId = id;
          view.between = false;
          // What was typed while the chat was being made belongs to it; the text of the chat left
          // is already that chat's draft.
          const typedMeanwhile = view.composer !== leftComposer ? view.composer : '';
          if (typedMeanwhile !== '') draftCache.set(id, typedMeanwhile);
          setComposerByWorkspace(typedMeanwhile);
          view.webSearchEvent = null;
          showThread(id, []);
          applySessionSettings(settings);
          clearErrors();
          runtimes.set(id, {
            messages: [],
            settings,
            composerDraft: '',
            status: 'idle',
            abortController: null,
            webSearchEvent: null,
            gatewayError: null,
          });
          if (clearVaultContext !== false) propsRef.current.onNewChatClearVaultContext();
          await storeWorkspace();
          bumpOpenSessions();
        } catch (failure) {
          // No chat is current until the next switch; the chat left keeps its record and draft,
          // and its thread is no longer shown, so a send cannot carry it into another chat.
          if (view.between) {
            view.between = false;
            view.activeId = null;
            showThread(null, []);
          }
          throw failure;
        }
      }
    },
    [
      desktop,
      view,
      store,
      draftCache,
      runtimes,
      snapshotActiveTab,
      saveDraftOnLeave,
      setComposerByWorkspace,
      showThread,
      applySessionSettings,
      clearErrors,
      storeWorkspace,
      bumpOpenSessions,
    ],
  );

  const closeChatTab = useCallback(
    async (id: string) => {
      if (!desktop || view.busy) return;
      const record = runtimes.get(id);
      if (gen.isGenerating(id) || record?.status === 'generating') {
        record?.abortController?.abort();
        gen.markGenerating(id, false);
      }
      runtimes.delete(id);
      closedIds.add(id);
      await store.setSessionStatus(id, 'closed');
      clearDraft(id);
      const before = view.tabs;
      const remaining = before.filter((x) => x !== id);
      view.tabs = remaining;
      summaries.delete(id);
      const wasActive = view.activeId === id;
      if (wasActive) {
        // Nothing of the closed chat is kept or stored by the steps that follow.
        view.activeId = null;
        setComposerByWorkspace('');
        showThread(null, []);
      }
      if (remaining.length === 0) {
        await newChat();
        return;
      }
      if (wasActive) {
        const at = before.indexOf(id);
        const next = at > 0 ? before[at - 1] : remaining[0];
        await switchToTab(next, remaining);
      } else {
        await storeWorkspace();
      }
      bumpOpenSessions();
    },
    [desktop, view, runtimes, gen, closedIds, store, clearDraft, summaries, setComposerByWorkspace, showThread, newChat, switchToTab, storeWorkspace, bumpOpenSessions],
  );

  const requestCloseTab = useCallback(
    async (id: string) => {
      if (!desktop || view.busy) return;
      let holds: boolean;
      if (id === view.activeId) {
        holds = view.shownThread.length > 0 || view.composer.trim() !== '' || gen.isGenerating(id);
      } else if (gen.isGenerating(id)) {
        holds = true;
      } else {
        let detail;
        try {
          detail = await store.getSession(id);
        } catch (failure) {
          showError(failure);
          return;
        }
        holds =
          detail.messages.some((m) => (m.role === 'user' || m.role === 'assistant') && m.content.trim() !== '') ||
          (detail.composerDraft ?? '').trim() !== '' ||
          (draftCache.get(id) ?? '').trim() !== '';
      }
      if (!holds) {
        await closeChatTab(id).catch(showError);
        return;
      }
      view.closeTarget = id;
      rerender();
    },
    [desktop, view, gen, store, draftCache, closeChatTab, showError, rerender],
  );

  const openFromRail = useCallback(
    async (id: string) => {
      if (!desktop || view.busy) return;
      try {
        let tabs = view.tabs;
        if (!tabs.includes(id)) {
          await store.registerTab(id, gatewayProviderId);
          const record = await store.getWorkspace();
          tabs = record.tabSessionIds ?? [];
        }
        await switchToTab(id, tabs);
      } catch (failure) {
        showError(failure);
      }
    },
    [desktop, view, store, switchToTab, showError],
  );

  // ---- streaming ----------------------------------------------------------------------------

  const updateTabMessages = useCallback(
    (id: string, change: (messages: ChatThreadMessage[]) => ChatThreadMessage[]) => {
      let record = runtimes.get(id);
      if (!record) {
        record = {
          messages: [],
          settings: currentSettings(),
          composerDraft: '',
          status: 'generating',
          abortController: null,
          webSearchEvent: null,
        };
        runtimes.set(id, record);
      }
      record.messages = change(record.messages);
      if (isCurrentChat(id)) showThread(id, record.messages);
    },
    [runtimes, currentSettings, isCurrentChat, showThread],
  );

  const finishGeneration = useCallback(
    (id: string, thread: ChatThreadMessage[]) => {
      gen.markGenerating(id, false);
      const record = runtimes.get(id);
      if (record) {
        record.status = 'idle';
        record.abortController = null;
        record.messages = thread;
      }
      if (isCurrentChat(id)) showThread(id, thread);
      store.replaceMessages(id, threadRows(thread)).catch(noop);
    },
    [gen, runtimes, isCurrentChat, showThread, store],
  );

  const stopGeneration = useCallback(() => {
    const id = view.activeId;
    if (!id) return;
    const record = runtimes.get(id);
    record?.abortController?.abort();
    if (record) {
      record.status = 'idle';
      record.abortController = null;
      // A reply stopped before any text leaves no empty assistant message to store and resend.
      record.messages = dropEmptyPlaceholder(record.messages);
      if (isCurrentChat(id)) showThread(id, record.messages);
    }
    gen.markGenerating(id, false);
  }, [view, runtimes, gen, isCurrentChat, showThread]);

  const sendMessage = useCallback(async () => {
    // A send made while a new chat is being made belongs to the new chat, which the screen
    // already shows: it waits for it, the text staying in the composer, and never reaches the
    // chat just left. Should the new chat fail, no chat is current and the send makes one.
    if (view.between) {
      if (sendWaitsForNewChat.current) return;
      sendWaitsForNewChat.current = true;
      try {
        await newChatRun.current?.catch(noop);
      } finally {
        sendWaitsForNewChat.current = false;
      }
      if (view.between) return;
    }
    const text = view.composer.trim();
    if (text === '' || !desktop || view.busy) return;
    const accessToken = tokenRef.current;
    if (!accessToken) {
      view.errorLine = SIGN_IN_LINE;
      rerender();
      return;
    }
    if (view.activeId && gen.isGenerating(view.activeId)) return;
    if (countGeneratingTabs(runtimes) >= MAX_GENERATING_CHATS) {
      view.errorLine = LIMIT_LINE;
      rerender();
      return;
    }
    const host = propsRef.current;
    const settings = currentSettings();
    const template = settings.templateStableKey
      ? sortedTemplatesRef.current.find((t) => t.stableKey === settings.templateStableKey) ?? null
      : null;
    const instruction = buildChatInstruction({
      tone: settings.tone,
      richReplies: settings.richReplies,
      template,
      taxonomy: host.vaultTaxonomy,
      outputPresets: host.vaultPromptOutputPresets,
    });
    clearErrors();
    setComposerByWorkspace('');

    let id = view.activeId;
    if (id) {
      saveSessionSettings(id, settings);
    } else {
      sendCreatedSession.current = true;
      try {
        id = await store.createSession({
          providerId: gatewayProviderId,
          model: settings.mode,
          titlePreview: null,
          settings: { ...settings, composerDraft: '' },
        });
        await store.registerTab(id, gatewayProviderId);
      } catch (failure) {
        view.errorLine = failureText(failure);
        setComposerByWorkspace(text);
        return;
      }
      view.tabs = moveToFront(view.tabs, id);
      view.activeId = id;
    }
    const chatId = id;
    clearDraft(chatId);
    const before = view.shownThread;
    const thread: ChatThreadMessage[] = [...before, { role: 'user', content: text }];
    const placeholder: ChatThreadMessage =
      settings.mode === 'research' ? { role: 'assistant', content: '', reasoning: '' } : { role: 'assistant', content: '' };
    preparingSends.add(chatId);
    if (threadCharCount(thread) >= longThreadDialogChars) view.notices = { ...view.notices, dialogDismissed: false };
    showThread(chatId, [...thread, placeholder]);
    followBottom.current = true;

    if (!summaries.get(chatId)?.titlePreview && !titled.has(chatId)) {
      titled.add(chatId);
      const titlePreview = cutCodeUnits(text, TITLE_PREVIEW_LIMIT);
      store
        .updateSessionMeta(chatId, { titlePreview })
        .then(() => {
          const cached = summaries.get(chatId);
          if (cached) summaries.set(chatId, { ...cached, titlePreview });
          bumpOpenSessions();
        })
        .catch(noop);
    }

    const requestMessages = threadRows(thread);
    const pick = pickContextPathsForSend({
      vaultRoot: host.vaultRoot,
      paths: host.rankedContextPaths,
      scores: host.rankedContextScores,
      cap: readMaxContextFiles(),
      lastAnnouncedKey: lastAnnouncedChoice.current,
    });
    if (pick.notice) {
      lastAnnouncedChoice.current = pick.choiceKey;
      host.onContextCapToast(pick.notice);
    }

    // An undone send gives its text back and keeps it as the chat's draft, so nothing typed is lost.
    const undo = (message: string) => {
      preparingSends.delete(chatId);
      draftCache.set(chatId, text);
      void storeDraft(chatId, text);
      if (isCurrentChat(chatId)) {
        view.errorLine = message;
        setComposerByWorkspace(text);
        showThread(chatId, before);
      } else {
        const record = runtimes.get(chatId);
        if (record) {
          record.composerDraft = text;
          record.messages = before;
        }
      }
    };

    if (host.rankedContextPaths.length > 0 && !host.vaultRoot) {
      undo(NO_VAULT_LINE);
      return;
    }
    let injectContext: { files: { title: string; content: string; category: string }[] } | undefined;
    if (host.vaultRoot && pick.paths.length > 0) {
      const read = await readChatContextFiles({ vaultRoot: host.vaultRoot, relativePaths: pick.paths });
      if (!read.ok) {
        undo(read.message);
        return;
      }
      const files = read.files.filter((f) => f.content.trim() !== '');
      if (files.length > 0) injectContext = { files };
    }
    preparingSends.delete(chatId);
    if (closedIds.has(chatId)) return;

    gen.markGenerating(chatId, true);
    const controller = new AbortController();
    runtimes.set(chatId, {
      messages: [...thread, placeholder],
      settings,
      composerDraft: '',
      status: 'generating',
      abortController: controller,
      webSearchEvent: null,
      gatewayError: null,
    });
    if (isCurrentChat(chatId)) {
      view.webSearchEvent = null;
      rerender();
    }
    // The typed message is stored before the reply streams, so a crash mid-reply keeps it.
    await store.replaceMessages(chatId, requestMessages).catch(noop);
    if (controller.signal.aborted) return;

    try {
      await streamGatewayChat({
        accessToken,
        body: {
          messages: requestMessages,
          mode: settings.mode,
          chatId,
          tone: instruction || undefined,
          injectContext,
          webSearch: webSearchRequestValue(settings.webSearchPref),
        },
        signal: controller.signal,
        onWebSearch: (event) => {
          const record = runtimes.get(chatId);
          if (record) record.webSearchEvent = event;
          if (isCurrentChat(chatId)) view.webSearchEvent = event;
          updateTabMessages(chatId, applyWebSearch(event));
        },
        onReasoningDelta: (piece) => updateTabMessages(chatId, appendToLast('reasoning', piece)),
        onDelta: (piece) => updateTabMessages(chatId, appendToLast('content', piece)),
        onDone: () => finishGeneration(chatId, runtimes.get(chatId)?.messages ?? thread),
        onError: (error) => {
          const messages = dropEmptyPlaceholder(runtimes.get(chatId)?.messages ?? thread);
          if (isCurrentChat(chatId)) {
            view.gatewayError = error;
            view.errorLine = null;
          } else {
            const record = runtimes.get(chatId);
            if (record) record.gatewayError = error;
          }
          finishGeneration(chatId, messages);
        },
      });
    } catch (failure) {
      // The gateway address itself is unusable: nothing was sent.
      if (isCurrentChat(chatId)) view.errorLine = failureText(failure);
      finishGeneration(chatId, dropEmptyPlaceholder(runtimes.get(chatId)?.messages ?? thread));
    }
  }, [
    view,
    desktop,
    gen,
    runtimes,
    summaries,
    titled,
    draftCache,
    closedIds,
    preparingSends,
    store,
    rerender,
    currentSettings,
    clearErrors,
    setComposerByWorkspace,
    saveSessionSettings,
    clearDraft,
    storeDraft,
    showThread,
    isCurrentChat,
    bumpOpenSessions,
    updateTabMessages,
    finishGeneration,
  ]);

  // ---- compression ------------------------------------------------------------------------

  const compressThread = useCallback(async () => {
    const id = view.activeId;
    const closeDialog = () => {
      view.compressOpen = false;
      rerender();
    };
    if (!id || !desktop || gen.isGenerating(id) || view.busy !== null) return closeDialog();
    const accessToken = tokenRef.current;
    if (!accessToken) {
      view.errorLine = 'Sign in to compress threads.';
      return closeDialog();
    }
    const shown = view.shownThread;
    const { pinned, tail } = splitPinnedTail(shown);
    const tailChars = threadCharCount(tail);
    if (pinned.length === 0 || tail.length === 0 || tailChars < compressMinTailChars) {
      closeDialog();
      propsRef.current.onCopyToast(nothingToCompressToast(tailChars));
      return;
    }
    // A stalled gateway must not lock the workspace: the overlay offers Cancel, which aborts
    // the summary and leaves the thread as it was.
    const controller = new AbortController();
    if (!beginBusy('Compressing thread…', () => controller.abort())) return closeDialog();
    closeDialog();
    const settings = currentSettings();
    const template = settings.templateStableKey
      ? sortedTemplatesRef.current.find((t) => t.stableKey === settings.templateStableKey) ?? null
      : null;
    const tone = buildChatInstruction({
      tone: settings.tone,
      richReplies: settings.richReplies,
      template,
      taxonomy: propsRef.current.vaultTaxonomy,
      outputPresets: propsRef.current.vaultPromptOutputPresets,
    });
    try {
      const summary = await requestGatewaySummary({
        accessToken,
        kind: 'compress',
        chatId: id,
        messages: threadRows(tail),
        tone: tone || undefined,
        signal: controller.signal,
      });
      if (controller.signal.aborted) return;
      const thread: ChatThreadMessage[] = [...pinned, { role: 'assistant', content: summary.markdown }];
      try {
        await store.replaceMessages(id, threadRows(thread));
      } catch (failure) {
        view.errorLine = failureText(failure);
        return;
      }
      if (controller.signal.aborted) return;
      const record = runtimes.get(id);
      if (record) {
        record.messages = thread;
        record.status = 'idle';
      } else {
        runtimes.set(id, { messages: thread, settings, composerDraft: '', status: 'idle', abortController: null, webSearchEvent: null });
      }
      if (isCurrentChat(id)) showThread(id, thread);
      propsRef.current.onCopyToast('Thread compressed — opening message kept; tail summarized into one reply.');
    } catch (failure) {
      if (controller.signal.aborted) return;
      if (failure instanceof GatewaySummaryError) {
        view.errorLine = failure.httpError.message;
        view.gatewayError = null;
      } else view.errorLine = failureText(failure);
    } finally {
      endBusy();
    }
  }, [view, desktop, gen, rerender, beginBusy, endBusy, currentSettings, store, runtimes, isCurrentChat, showThread]);

  // ---- vault context ----------------------------------------------------------------------

  const storeContextPaths = useCallback(
    (paths: string[]) => {
      if (view.activeId) saveSessionSettings(view.activeId, { contextPaths: paths });
    },
    [view, saveSessionSettings],
  );

  const setContextPaths = useCallback(
    (paths: readonly string[]) => {
      const list = normalizeContextPathList(paths);
      const known = propsRef.current.rankedContextScores;
      const scores: Record<string, number> = {};
      for (const p of list) scores[p] = typeof known[p] === 'number' ? known[p] : 0;
      storeContextPaths(list);
      syncContextToHost(list, scores);
    },
    [storeContextPaths, syncContextToHost],
  );

  const addContextFiles = useCallback(
    (paths: readonly string[], given: Record<string, number>) => {
      const { rankedContextPaths, rankedContextScores } = propsRef.current;
      const list = mergeContextPathLists(rankedContextPaths, paths);
      const scores: Record<string, number> = { ...rankedContextScores };
      for (const raw of paths) {
        const path = raw.trim().replace(/\\/g, '/');
        const score = typeof given[raw] === 'number' ? given[raw] : typeof given[path] === 'number' ? given[path] : 0;
        scores[path] = Math.max(typeof scores[path] === 'number' ? scores[path] : score, score);
      }
      for (const p of list) if (typeof scores[p] !== 'number') scores[p] = 0;
      storeContextPaths(list);
      syncContextToHost(list, scores);
    },
    [storeContextPaths, syncContextToHost],
  );

  const removeContextFile = useCallback(
    (path: string) => {
      const wanted = path.trim().replace(/\\/g, '/');
      setContextPaths(propsRef.current.rankedContextPaths.filter((p) => p.replace(/\\/g, '/') !== wanted));
    },
    [setContextPaths],
  );

  const clearContext = useCallback(() => setContextPaths([]), [setContextPaths]);

  // ---- saving into the vault --------------------------------------------------------------

  const exportJob = useVaultExportJob();
  const exportJobRef = useRef(exportJob);
  exportJobRef.current = exportJob;
  const savingSessionId = useRef<string | null>(null);
  const saveDialogKey = useRef(0);

  const toast = useCallback((text: string) => propsRef.current.onCopyToast(text), []);

  const sessionLabel = useCallback(
    (id: string) => {
      const summary = summaries.get(id) ?? view.openSessions.find((s) => s.id === id);
      return summary ? chatTabLabel(summary) : 'Chat';
    },
    [summaries, view],
  );

  const openSaveDialog = useCallback(
    (dialog: Omit<SaveDialogState, 'key'>) => {
      saveDialogKey.current += 1;
      view.saveDialog = { ...dialog, key: saveDialogKey.current };
      rerender();
    },
    [view, rerender],
  );

  const closeSaveDialog = useCallback(() => {
    view.saveDialog = null;
    rerender();
  }, [view, rerender]);

  const finishVaultSave = useCallback(
    async (relativePath: string, touchedPaths: string[], { bumpManualCounter = false, skipDefaultToast = false } = {}) => {
      const id = savingSessionId.current;
      if (!id || !desktop) {
        closeSaveDialog();
        return;
      }
      savingSessionId.current = null;
      const path = relativePath.replace(/\\/g, '/');
      const vaultRoot = propsRef.current.vaultRoot;
      if (bumpManualCounter && vaultRoot) {
        try {
          await automationClient.incrementManualClassifiedSaveCount(vaultRoot);
        } catch {
          // The counter only unlocks silent saving; the note is written either way.
        }
      }
      try {
        await store.updateSessionMeta(id, { vaultExportRelpath: path });
        await closeChatTab(id);
        propsRef.current.onVaultAfterClassifiedSave(touchedPaths);
        if (!skipDefaultToast) toast(`Saved chat to vault: ${path}`);
      } catch (failure) {
        showError(failure);
      } finally {
        closeSaveDialog();
      }
    },
    [desktop, store, closeChatTab, toast, showError, closeSaveDialog],
  );

  const startVaultSave = useCallback(
    ({ sessionId }: { sessionId?: string } = {}) => {
      const host = propsRef.current;
      const job = exportJobRef.current;
      const vaultRoot = host.vaultRoot;
      if (!vaultRoot || !desktop || gen.isGenerating(view.activeId) || job.isBusy) return;
      const accessToken = tokenRef.current;
      if (!accessToken) {
        showError('Sign in to save to vault.');
        return;
      }
      const id = sessionId ?? (view.between ? null : view.activeId);
      if (!id) {
        showError('No chat session to attach this save to.');
        return;
      }
      const label = sessionLabel(id);
      // The chat is remembered only once the job is really started: a refused start must not
      // redirect the running job's save to another chat.
      const started = job.startExport({
        sessionId: id,
        sessionLabel: label,
        onStarted: () => {
          savingSessionId.current = id;
          toast("Summarizing your chat… We'll notify you when it's ready to review.");
        },
        run: (context) =>
          runVaultSaveJob(
            {
              sessionId: id,
              sessionLabel: label,
              accessToken,
              vaultRoot,
              vaultTaxonomy: host.vaultTaxonomy,
              shownMessages: () => (isCurrentChat(id) && view.shownThreadId === id ? view.shownThread : null),
              getSession: (sid) => store.getSession(sid),
              saveClassified: (args) => invoke<SavedNote>('save_classified_vault_markdown', { ...args }),
              markReady: job.markReady,
              finishSilentSave: (saved) => {
                savingSessionId.current = id;
                return finishVaultSave(saved.relativePath, saved.touchedPaths, { skipDefaultToast: true });
              },
              onRefreshVaultTaxonomy: () => propsRef.current.onRefreshVaultTaxonomy(),
              onToast: toast,
            },
            context,
          ),
      });
      if (!started) toast(SAVE_BUSY_TOOLTIP);
    },
    [desktop, gen, view, store, showError, sessionLabel, toast, isCurrentChat, finishVaultSave],
  );

  const openVaultExportReview = useCallback(async () => {
    const ready = exportJobRef.current.consumeReadyReview();
    if (!ready) return;
    savingSessionId.current = ready.sessionId;
    const { review } = ready;
    const given = (text: string) => (text.trim() === '' ? undefined : text);
    if (view.between || view.activeId !== ready.sessionId) {
      try {
        await switchToTab(ready.sessionId);
      } catch (failure) {
        showError(failure);
      }
    }
    openSaveDialog({
      purpose: 'export',
      sessionId: ready.sessionId,
      body: review.body,
      category: given(review.yamlCategory),
      tagsComma: given(review.tagsComma),
      notice: given(review.prefillNotice),
    });
  }, [view, switchToTab, showError, openSaveDialog]);

  const { onRegisterVaultExportReview } = props;
  useEffect(() => {
    onRegisterVaultExportReview(() => void openVaultExportReview());
    return () => onRegisterVaultExportReview(null);
  }, [onRegisterVaultExportReview, openVaultExportReview]);

  const openMessageVaultSave = useCallback(
    (text: string) => {
      if (!propsRef.current.vaultRoot) return;
      openSaveDialog({ purpose: 'message', body: text, title: firstHeading(text)?.trim() || undefined });
    },
    [openSaveDialog],
  );

  const onSaveDialogSaved = useCallback(
    (relativePath: string, touchedPaths: string[]) => {
      const dialog = view.saveDialog;
      if (dialog?.purpose === 'export') {
        // A job started while this review was open must not take over the chat it saves.
        savingSessionId.current = dialog.sessionId ?? null;
        void finishVaultSave(relativePath, touchedPaths, { bumpManualCounter: true });
        return;
      }
      propsRef.current.onVaultAfterClassifiedSave(touchedPaths);
      toast(`Saved to vault: ${relativePath.replace(/\\/g, '/')}`);
      closeSaveDialog();
    },
    [view, finishVaultSave, toast, closeSaveDialog],
  );

  // ---- effects ----------------------------------------------------------------------------

  // Start-up restore, once per run.
  useEffect(() => {
    if (!desktop) return;
    let cancelled = false;
    (async () => {
      const record = await store.getWorkspace();
      if (cancelled || sendCreatedSession.current) return;
      const ids = record.tabSessionIds ?? [];
      if (ids.length === 0) return;
      const reads = await Promise.all(ids.map((id) => store.getSession(id).then((d) => d, () => null)));
      if (cancelled || sendCreatedSession.current) return;
      const loaded = reads.filter(
        (d): d is NonNullable<typeof d> => d !== null && d.session.status === 'open' && d.session.providerId === gatewayProviderId,
      );
      if (loaded.length === 0) return;
      const tabs = loaded.map((d) => d.session.id);
      const active = record.lastActiveSessionId && tabs.includes(record.lastActiveSessionId) ? record.lastActiveSessionId : tabs[0];
      for (const d of loaded) summaries.set(d.session.id, d.session);
      view.tabs = moveToFront(tabs, active);
      view.activeId = active;
      const detail = loaded.find((d) => d.session.id === active)!;
      const settings = normalizeSessionSettings(detail.settings);
      applySessionSettings(settings);
      setComposerByWorkspace(draftCache.get(active) ?? detail.composerDraft ?? '');
      showThread(active, storedThread(detail.messages));
      bumpOpenSessions();
    })().catch(noop);
    return () => {
      cancelled = true;
    };
    // Runs once: the restore belongs to the start of the page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // The open-sessions list; a reply that arrives after a newer load started is dropped.
  useEffect(() => {
    if (!desktop) return;
    const load = ++openSessionsLoad.current;
    store
      .listOpenSessions(gatewayProviderId)
      .then(
        (list) => list,
        () => [] as ChatHistorySessionSummary[],
      )
      .then((list) => {
        if (load !== openSessionsLoad.current) return;
        for (const s of list) summaries.set(s.id, s);
        view.openSessions = list;
        rerender();
      });
  }, [desktop, refreshCounter, store, summaries, view, rerender]);

  // The thread and the workspace record follow 550 ms after the last change.
  const { shownThread, shownThreadId, activeId, tabs } = view;
  useEffect(() => {
    if (!desktop || !activeId || shownThreadId !== activeId) return;
    if (gen.isGenerating(activeId) || preparingSends.has(activeId)) return;
    const thread = shownThread;
    const tabList = tabs;
    const timer = setTimeout(() => {
      void (async () => {
        try {
          await store.replaceMessages(activeId, threadRows(thread));
        } catch {
          return;
        }
        const ids = tabList.includes(activeId) ? tabList : [...tabList, activeId];
        await store
          .setWorkspace({ lastActiveSessionId: activeId, lastActiveProviderId: gatewayProviderId, tabSessionIds: ids })
          .catch(noop);
      })();
    }, PERSIST_DELAY_MS);
    return () => clearTimeout(timer);
  }, [desktop, shownThread, shownThreadId, activeId, tabs, gen, gen.generatingIds, preparingSends, store]);

  // The Files workspace's selection becomes the active chat's stored context.
  const { onRegisterFilesContextHandler } = props;
  useEffect(() => {
    onRegisterFilesContextHandler((paths) => {
      if (view.activeId) saveSessionSettings(view.activeId, { contextPaths: normalizeContextPathList(paths) });
    });
  }, [onRegisterFilesContextHandler, activeId, view, saveSessionSettings]);

  // A text handed over by another feature opens a new chat that keeps the attached files. Under
  // the busy overlay it waits, so it never replaces what the user is typing.
  const { pendingComposerDraft } = props;
  const busyNow = view.busy !== null;
  useEffect(() => {
    if (pendingComposerDraft === null) {
      seenPending.current = null;
      return;
    }
    if (pendingComposerDraft === seenPending.current || handlingPending.current || busyNow) return;
    seenPending.current = pendingComposerDraft;
    handlingPending.current = true;
    propsRef.current.onConsumedComposerDraft();
    const text = pendingComposerDraft.trim();
    if (text === '') {
      handlingPending.current = false;
      return;
    }
    void (async () => {
      try {
        await newChat({ clearVaultContext: false });
        setComposerByWorkspace(text);
      } catch (failure) {
        showError(failure);
      } finally {
        handlingPending.current = false;
      }
    })();
  }, [pendingComposerDraft, busyNow, newChat, setComposerByWorkspace, showError]);

  // The long-thread notices: both come back for another chat, and each once the thread has
  // dropped under its threshold.
  useEffect(() => {
    view.notices = { bannerDismissed: false, dialogDismissed: false };
    rerender();
  }, [activeId, view, rerender]);
  const shownCount = useMemo(() => threadCharCount(shownThread), [shownThread]);
  const meter = useMemo(() => compressMeter(shownThread), [shownThread]);
  useEffect(() => {
    const next = noticeFlagsForCount(view.notices, shownCount);
    if (next !== view.notices) {
      view.notices = next;
      rerender();
    }
  }, [shownCount, view, rerender]);

  // The list follows new text while the user is near its end.
  const scrollToEnd = useCallback((list: HTMLElement) => {
    list.scrollTop = list.scrollHeight;
    endScrollTop.current = list.scrollTop;
  }, []);
  useEffect(() => {
    const list = listRef.current;
    if (list && followBottom.current) scrollToEnd(list);
  }, [shownThread, scrollToEnd]);

  // Formatted messages finish drawing in later tasks, so the list also follows what is drawn then,
  // once per frame.
  useEffect(() => {
    const list = listRef.current;
    if (!list || typeof requestAnimationFrame !== 'function') return undefined;
    let frame = 0;
    const observer = new MutationObserver(() => {
      if (frame !== 0 || !followBottom.current) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        if (followBottom.current) scrollToEnd(list);
      });
    });
    observer.observe(list, { childList: true, subtree: true, characterData: true });
    return () => {
      observer.disconnect();
      cancelAnimationFrame(frame);
    };
  }, [scrollToEnd]);

  useEffect(
    () => () => {
      if (draftTimer.current) clearTimeout(draftTimer.current);
      if (copiedTimer.current) clearTimeout(copiedTimer.current);
    },
    [],
  );


  // ---- handlers ---------------------------------------------------------------------------

  const onComposerInput = (text: string) => {
    view.composer = text;
    rerender();
    if (view.between) return;
    const id = view.activeId;
    draftCache.set(id ?? NO_SESSION_DRAFT_KEY, text);
    if (!id) return;
    if (draftTimer.current) clearTimeout(draftTimer.current);
    const mark = workspaceComposerChanges.current;
    draftTimer.current = setTimeout(() => {
      draftTimer.current = null;
      if (view.activeId === id && !view.between && workspaceComposerChanges.current === mark) void storeDraft(id, text);
    }, DRAFT_STORE_DELAY_MS);
  };

  const onComposerKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key !== 'Enter' || e.shiftKey || e.nativeEvent.isComposing) return;
    e.preventDefault();
    void sendMessage();
  };

  const copyComposer = async () => {
    const text = view.composer;
    if (text.trim() === '') return;
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      return;
    }
    view.composerCopied = true;
    rerender();
    props.onCopyToast('Copied to clipboard');
    if (copiedTimer.current) clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => {
      view.composerCopied = false;
      rerender();
    }, COPIED_MS);
  };

  const onListScroll = () => {
    const list = listRef.current;
    if (!list) return;
    const nearEnd = list.scrollHeight - list.scrollTop - list.clientHeight <= FOLLOW_DISTANCE_PX;
    // The list's own scroll to the end arrives after more may have been drawn below it; only a
    // scroll up by the user stops the following.
    followBottom.current = nearEnd || (followBottom.current && list.scrollTop >= endScrollTop.current - 1);
  };

  const setRailOpen = (open: boolean) => {
    view.railOpen = open;
    writeChatRailOpen(open);
    rerender();
  };

  // A setting applies from the next send; with a chat active it is stored at once, alone.
  const changeSetting = (patch: Partial<DisplaySettings>) => {
    view.settings = { ...view.settings, ...patch };
    rerender();
    if (view.activeId) saveSessionSettings(view.activeId, patch);
  };
  const onRichRepliesChange = (on: boolean) => {
    // Rich replies want formatted display, so turning them on while raw turns formatting on too.
    const renderMarkdown = on && !view.settings.renderMarkdown ? true : view.settings.renderMarkdown;
    changeSetting({ richReplies: on, renderMarkdown });
  };
  const instructionPreview = buildChatInstruction({
    tone: view.settings.tone,
    richReplies: view.settings.richReplies,
    template: view.settings.templateStableKey ? sortedTemplates.find((t) => t.stableKey === view.settings.templateStableKey) ?? null : null,
    taxonomy: props.vaultTaxonomy,
    outputPresets: props.vaultPromptOutputPresets,
  });

  const messageCopiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const openMessageCopyMenu = useCallback(
    (text: string, key: string) => {
      if (text.trim() === '') return;
      view.copyMenu = { text, key };
      rerender();
    },
    [view, rerender],
  );
  const copyMessageToClipboard = async (text: string, key: string) => {
    if (text.trim() === '') return;
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      return;
    }
    view.copiedMessageKey = key;
    rerender();
    props.onCopyToast('Copied to clipboard');
    if (messageCopiedTimer.current) clearTimeout(messageCopiedTimer.current);
    messageCopiedTimer.current = setTimeout(() => {
      view.copiedMessageKey = null;
      rerender();
    }, COPIED_MS);
  };

  // ---- layout -----------------------------------------------------------------------------

  const activeGenerating = gen.isGenerating(view.activeId);
  const busy = view.busy !== null;
  const composerBlank = view.composer.trim() === '';
  const sendDisabled = activeGenerating || busy || composerBlank || !chatAvailable;
  const lineCount = Math.min(COMPOSER_MAX_ROWS, Math.max(COMPOSER_MIN_ROWS, view.composer.split('\n').length));
  const composerHeight = lineCount * COMPOSER_LINE_PX + COMPOSER_INSETS_PX;
  const railEntries = orderOpenChats(view.openSessions, view.tabs);
  const shownError = view.gatewayError?.message ?? view.errorLine;
  const backendConfigured = auth.configured;

  let subtitle: string;
  if (chatAvailable) subtitle = 'Powered by your Quillstack account (API gateway)';
  else if (backendConfigured && !auth.loading) subtitle = 'Sign in via Settings → Account to use AI chat';
  else subtitle = 'This build has no sign-in service settings (VITE_SUPABASE_URL, VITE_SUPABASE_ANON_KEY), so AI chat is unavailable.';

  const onNewChatClick = () => {
    newChat().catch(showError);
  };
  const openCompress = () => {
    view.compressOpen = true;
    rerender();
  };
  const showNotices = desktop && view.shownThread.length > 0;
  const showBanner = showNotices && shownCount >= longThreadNoticeChars && !view.notices.bannerDismissed;
  const showLongDialog = showNotices && shownCount >= longThreadDialogChars && !view.notices.dialogDismissed;
  const dismissLongDialog = () => {
    view.notices = { ...view.notices, dialogDismissed: true };
    rerender();
  };

  return (
    <section className="qv-chat-workspace" aria-label="Chat">
      {desktop ? (
        <ChatRail
          open={view.railOpen}
          entries={railEntries}
          listedCount={view.openSessions.length}
          activeId={view.activeId}
          generatingIds={gen.generatingIds}
          disabled={busy}
          onToggle={setRailOpen}
          onOpen={(id) => void openFromRail(id)}
          onClose={(id) => void requestCloseTab(id)}
        />
      ) : null}
      <div className="qv-chat-main">
        <header className="qv-chat-header">
          <div className="qv-chat-header-text">
            <h2 className="qv-chat-title">Chat</h2>
            <p className="qv-muted qv-chat-subtitle">{subtitle}</p>
            {desktop ? (
              <p className="qv-muted qv-chat-subtitle">Draft chat — not in your vault or search index until you save it as a note.</p>
            ) : null}
          </div>
          <div className="qv-chat-header-actions">
            {meter.hasCompressibleTail ? (
              <div
                className="qv-chat-meter"
                role="progressbar"
                aria-label="Tail size toward compress threshold"
                aria-valuemin={0}
                aria-valuemax={compressMinTailChars}
                aria-valuenow={Math.min(meter.compressTailChars, compressMinTailChars)}
              >
                <div className="qv-chat-meter-fill" style={{ width: `${meter.compressMeterPct}%` }} />
              </div>
            ) : null}
            <button
              type="button"
              className="qv-button"
              title={compressButtonTooltip(meter)}
              disabled={activeGenerating || busy || !chatAvailable || !meter.canCompressThread}
              onClick={openCompress}
            >
              Compress…
            </button>
            {desktop ? (
              <button
                type="button"
                className="qv-button"
                title={exportJob.isBusy ? SAVE_BUSY_TOOLTIP : SAVE_TO_VAULT_TOOLTIP}
                disabled={!props.vaultRoot || !chatAvailable || activeGenerating || busy || exportJob.isBusy || view.shownThread.length === 0}
                onClick={() => startVaultSave()}
              >
                Save to vault…
              </button>
            ) : null}
            {desktop ? (
              <button
                type="button"
                className="qv-button"
                title={
                  props.vaultRoot
                    ? 'Open guided chats — Brand, Marketing, Finance, and more'
                    : 'Choose your library folder in Settings first'
                }
                disabled={!props.vaultRoot || busy}
                onClick={() => setPackLibraryOpen(true)}
              >
                <Sparkles size={14} aria-hidden="true" />
                Memory packs
              </button>
            ) : null}
            <button
              type="button"
              className="qv-button"
              title="Open a new chat tab (the current tab stays in Open chats)"
              disabled={busy}
              onClick={onNewChatClick}
            >
              <Plus size={14} aria-hidden="true" />
              New chat
            </button>
          </div>
        </header>
        {showBanner ? (
          <LongThreadBanner
            count={shownCount}
            canCompress={meter.canCompressThread}
            hasCompressibleTail={meter.hasCompressibleTail}
            busy={busy}
            onCompress={openCompress}
            onDismiss={() => {
              view.notices = { ...view.notices, bannerDismissed: true };
              rerender();
            }}
          />
        ) : null}
        <ChatSettingsBar
          chatMode={view.settings.mode}
          onChatModeChange={(mode) => changeSetting({ mode: normalizeChatMode(mode) })}
          webSearchPref={view.settings.webSearchPref}
          onWebSearchPrefChange={(pref) => changeSetting({ webSearchPref: normalizeWebSearchPref(pref) })}
          tone={view.settings.tone}
          onToneChange={(tone) => {
            if (isChatTone(tone)) changeSetting({ tone });
          }}
          templateStableKeyForChat={view.settings.templateStableKey}
          onTemplateStableKeyChange={(templateStableKey) => changeSetting({ templateStableKey })}
          chatTemplatesSorted={sortedTemplates}
          renderMarkdown={view.settings.renderMarkdown}
          onRenderMarkdownChange={(renderMarkdown) => changeSetting({ renderMarkdown })}
          richReplies={view.settings.richReplies}
          onRichRepliesChange={onRichRepliesChange}
          effectiveInstructionPreview={instructionPreview}
          disabled={busy}
          vaultContextPaths={props.rankedContextPaths}
          maxVaultContextFiles={readMaxContextFiles()}
          onRemoveVaultContextFile={removeContextFile}
          onClearVaultContext={clearContext}
        />
        {!chatAvailable && backendConfigured && !auth.loading ? <p className="qv-chat-signin-line">{SIGN_IN_LINE}</p> : null}
        <WebSearchStatus
          event={view.webSearchEvent}
          visible={activeGenerating && (view.webSearchEvent?.status === 'skipped' || view.webSearchEvent?.status === 'failed')}
        />
        <div className="qv-chat-messages" ref={listRef} onScroll={onListScroll} role="log" aria-label="Messages">
          {view.shownThread.length === 0 ? (
            <p className="qv-muted qv-chat-empty">{chatAvailable ? 'Send a message to start.' : 'Sign in to use AI chat (Settings → Account).'}</p>
          ) : (
            <ChatThread
              threadKey={view.shownThreadId}
              messages={view.shownThread}
              listRef={listRef}
              generating={activeGenerating}
              renderMarkdown={view.settings.renderMarkdown}
              copiedMessageKey={view.copiedMessageKey}
              onCopyMessage={openMessageCopyMenu}
            />
          )}
        </div>
        {shownError ? (
          <p className="qv-alert qv-alert-danger qv-chat-error" role="alert">
            {shownError}
          </p>
        ) : null}
        <div className="qv-chat-composer">
          <textarea
            ref={composerRef}
            className="qv-input qv-textarea qv-chat-composer-input"
            placeholder="Message…"
            aria-label="Message"
            value={view.composer}
            disabled={busy}
            style={{ height: composerHeight, lineHeight: `${COMPOSER_LINE_PX}px` }}
            onChange={(e) => onComposerInput(e.target.value)}
            onKeyDown={onComposerKeyDown}
          />
          <div className="qv-chat-composer-actions">
            {desktop && props.vaultRoot ? (
              <button
                type="button"
                className="qv-button qv-button-ghost icon-button"
                aria-label="Add vault files to chat"
                title="Add vault files to this chat’s context"
                disabled={busy}
                onClick={() => setAttachOpen(true)}
              >
                <Plus size={16} aria-hidden="true" />
              </button>
            ) : null}
            <button
              type="button"
              className="qv-button qv-button-ghost icon-button"
              aria-label="Copy composer draft to clipboard"
              title={
                composerBlank
                  ? 'Nothing in the composer to copy — use the copy icon on a message above'
                  : view.composerCopied
                    ? 'Copied'
                    : 'Copy composer draft to clipboard'
              }
              disabled={composerBlank}
              onClick={() => void copyComposer()}
            >
              <Copy size={16} aria-hidden="true" />
            </button>
            {activeGenerating ? (
              <button type="button" className="qv-button" title="Stop the current reply" onClick={stopGeneration}>
                <Square size={14} aria-hidden="true" />
                Stop
              </button>
            ) : null}
            <button
              type="button"
              className="qv-button qv-button-primary"
              title={activeGenerating ? 'Sending…' : 'Send message'}
              aria-label={activeGenerating ? 'Sending message' : 'Send message'}
              disabled={sendDisabled}
              onClick={() => void sendMessage()}
            >
              {activeGenerating ? <Loader2 size={16} className="spin" aria-hidden="true" /> : <SendHorizontal size={16} aria-hidden="true" />}
            </button>
          </div>
        </div>
      </div>
      {view.closeTarget ? (
        <CloseChatDialog
          saveBusy={exportJob.isBusy}
          saveBusyTooltip={SAVE_BUSY_TOOLTIP}
          onSaveFirst={() => {
            const id = view.closeTarget!;
            view.closeTarget = null;
            rerender();
            startVaultSave({ sessionId: id });
          }}
          onDelete={() => {
            const id = view.closeTarget!;
            view.closeTarget = null;
            rerender();
            closeChatTab(id).catch(showError);
          }}
          onCancel={() => {
            view.closeTarget = null;
            rerender();
          }}
        />
      ) : null}
      <ChatAttachFilesDialog
        open={attachOpen && desktop && Boolean(props.vaultRoot)}
        onClose={closeAttach}
        vaultRoot={props.vaultRoot}
        entries={props.vaultEntries}
        semanticStrictness={props.semanticStrictness}
        semanticThresholdBias={props.semanticThresholdBias}
        semanticMaxExpansion={props.semanticMaxExpansion}
        showSemanticDebugScores={props.showSemanticDebugScores}
        showSearchMatchBadges={props.showSearchMatchBadges}
        alreadyAttachedPaths={props.rankedContextPaths}
        existingScores={props.rankedContextScores}
        onAddFiles={addContextFiles}
      />
      <MessageCopyMenu
        open={view.copyMenu !== null}
        onClose={() => {
          view.copyMenu = null;
          rerender();
        }}
        canSaveToVault={Boolean(props.vaultRoot)}
        onSaveToVault={() => {
          const chosen = view.copyMenu;
          view.copyMenu = null;
          rerender();
          if (chosen) openMessageVaultSave(chosen.text);
        }}
        onCopyToClipboard={() => {
          const chosen = view.copyMenu;
          view.copyMenu = null;
          rerender();
          if (chosen) void copyMessageToClipboard(chosen.text, chosen.key);
        }}
      />
      {view.saveDialog && props.vaultRoot ? (
        <SaveClassifiedNoteDialog
          open
          onClose={closeSaveDialog}
          vaultRoot={props.vaultRoot}
          defaultParentRelative=""
          initialBody={view.saveDialog.body}
          initialDocType="note"
          initialTitle={view.saveDialog.title}
          initialCategory={view.saveDialog.category}
          initialTagsComma={view.saveDialog.tagsComma}
          prefillNotice={view.saveDialog.notice}
          formSessionKey={view.saveDialog.key}
          vaultTaxonomy={props.vaultTaxonomy}
          onSaved={onSaveDialogSaved}
        />
      ) : null}
      {view.compressOpen ? (
        <CompressDialog
          onCancel={() => {
            view.compressOpen = false;
            rerender();
          }}
          onCompress={() => void compressThread()}
        />
      ) : null}
      <MemoryPackLibraryDialog
        open={packLibraryOpen && Boolean(props.vaultRoot)}
        vaultRoot={props.vaultRoot ?? ''}
        onClose={() => setPackLibraryOpen(false)}
        onToast={props.onCopyToast}
        onStartPackInChat={props.onStartMemoryPackInChat}
      />
      {showLongDialog && !view.compressOpen && view.busy === null ? (
        <LongThreadDialog
          count={shownCount}
          canCompress={meter.canCompressThread}
          busy={busy}
          onNewChat={() => {
            dismissLongDialog();
            newChat().catch(showError);
          }}
          onNotNow={dismissLongDialog}
          onCompress={() => {
            dismissLongDialog();
            openCompress();
          }}
        />
      ) : null}
      {view.busy !== null ? (
        <div className="qv-chat-busy" role="status">
          <Loader2 size={20} className="spin" aria-hidden="true" />
          <span>{view.busy}</span>
          {view.busyCancel ? (
            <button type="button" className="qv-button" onClick={() => view.busyCancel?.()}>
              Cancel
            </button>
          ) : null}
        </div>
      ) : null}
    </section>
  );
}

