// The chat workspace's shared record: the view, each chat's runtime record and drafts, and the
// small steps every part of the workspace takes on them. It is made once per workspace and
// never changes identity, so the hooks built on it read the latest state at the time they run.
// The view and each chat's runtime record (which holds the chat's thread) are external stores
// the workspace subscribes to; the rest is bookkeeping no render shows, kept beside them.
import { useMemo, useRef, useState } from 'react';
import type { VaultPromptTemplate } from '../../catalogues/catalogueTypes';
import { buildChatInstruction } from '../settings/chatInstruction';
import type { ChatHistoryUpdateSessionSettingsIn } from '../../shell/commands';
import type { ChatHistoryClient, ChatHistorySessionSummary } from './chatHistoryClient';
import { createChatRuntimes, type ChatRuntimes } from './chatRuntimes';
import { normalizeContextPathList, sortTemplates, type ChatSettings, type ChatThreadMessage } from './chatSessionModel';
import { displayOf, failureText, initialView, noop, type ChatWorkspaceProps, type WorkspaceView } from './chatWorkspaceView';
import { gatewayProviderId } from '../gateway/gatewayClient';
import type { GeneratingSessions } from './useGeneratingSessions';
import { createViewStore, useViewStore, type ViewChange, type ViewStore } from '../../shell/viewStore';

export interface ChatCore {
  /** The view's latest snapshot. */
  readonly view: WorkspaceView;
  readonly viewStore: ViewStore<WorkspaceView>;
  /** Sets fields of the view; the workspace draws the new snapshot. */
  update(change: ViewChange<WorkspaceView>): void;
  readonly desktop: boolean;
  readonly store: ChatHistoryClient;
  /** The latest props of the workspace. */
  readonly host: { readonly current: ChatWorkspaceProps };
  /** The signed-in user's access token, or null. */
  readonly token: { readonly current: string | null };
  /** Asks for a fresh session once a service refused this one (see `AuthState.renewSession`). */
  readonly renewSession: { readonly current: (() => Promise<string | null>) | undefined };
  readonly sortedTemplates: { readonly current: VaultPromptTemplate[] };
  readonly generating: Pick<GeneratingSessions, 'isGenerating' | 'markGenerating'>;
  /** Each chat's record; the thread on screen is the shown chat's (see chatRuntimes.ts). */
  readonly runtimes: ChatRuntimes;
  readonly draftCache: Map<string, string>;
  readonly summaries: Map<string, ChatHistorySessionSummary>;
  readonly closedIds: Set<string>;
  /**
   * Threads known to be what the chat store holds (just read from it, or just stored). Such a
   * thread is not written back: another window may have changed the chat since it was read.
   */
  readonly storedThreads: WeakSet<ChatThreadMessage[]>;
  /** Chats whose send is reading its attached notes; nothing is stored over them meanwhile. */
  readonly preparingSends: Set<string>;
  /** Whether the message list keeps to its end as text is drawn. */
  readonly followBottom: { current: boolean };
  readonly runs: {
    /** A send made the first chat, so the start-up restore must not replace it. */
    sendCreatedSession: boolean;
    /** The new chat being made, so that a send made meanwhile can wait for it. */
    newChatRun: Promise<void> | null;
    sendWaitsForNewChat: boolean;
    /** Counts the composer changes the workspace made, so that a late draft store never undoes one. */
    workspaceComposerChanges: number;
    draftTimer: ReturnType<typeof setTimeout> | null;
  };

  /** Whether the chat is the one the workspace is on, so that its error lines and composer show now. */
  isCurrentChat(id: string): boolean;
  setComposerByWorkspace(text: string): void;
  showError(failure: unknown): void;
  clearErrors(): void;
  beginBusy(text: string, cancel?: (() => void) | null): boolean;
  endBusy(): void;
  currentSettings(): ChatSettings;
  instructionFor(settings: Omit<ChatSettings, 'contextPaths'>): string;
  syncContextToHost(paths: readonly string[], scores?: Record<string, number>): void;
  applySessionSettings(settings: ChatSettings): void;
  saveSessionSettings(id: string, patch: ChatHistoryUpdateSessionSettingsIn): void;
  storeWorkspace(): Promise<null>;
  storeDraft(id: string, text: string): Promise<unknown>;
  clearDraft(id: string): void;
  askOpenSessions(): void;
  /** Keeps the active chat's settings and draft in its runtime record before another chat is shown. */
  snapshotActiveTab(): void;
  saveDraftOnLeave(): void;
  /**
   * Leaves the active chat for another: keeps its thread and draft, or, while a chosen chat is
   * still being read, keeps what was typed for that one and makes the chat before it active again.
   */
  leaveActiveChat(): void;
}

/** A stored draft with the text typed before it was read after it, so neither is lost. */
export function mergeDraft(stored: string, typed: string): string {
  if (stored === '') return typed;
  if (typed === '') return stored;
  return /\s$/.test(stored) ? `${stored}${typed}` : `${stored}\n${typed}`;
}

export interface ChatCoreDeps {
  store: ChatHistoryClient;
  desktop: boolean;
  host: { readonly current: ChatWorkspaceProps };
  token: { readonly current: string | null };
  renewSession?: { readonly current: (() => Promise<string | null>) | undefined };
  sortedTemplates: { readonly current: VaultPromptTemplate[] };
  generating: Pick<GeneratingSessions, 'isGenerating' | 'markGenerating'>;
}

export function createChatCore({ store, desktop, host, token, renewSession = { current: undefined }, sortedTemplates, generating }: ChatCoreDeps): ChatCore {
  const viewStore = createViewStore(initialView());
  const view = () => viewStore.current();
  const update = viewStore.change;
  const runtimes = createChatRuntimes();
  const draftCache = new Map<string, string>();
  const runs: ChatCore['runs'] = {
    sendCreatedSession: false,
    newChatRun: null,
    sendWaitsForNewChat: false,
    workspaceComposerChanges: 0,
    draftTimer: null,
  };

  const currentSettings = (): ChatSettings => ({ ...view().settings, contextPaths: normalizeContextPathList(host.current.rankedContextPaths) });

  const syncContextToHost = (paths: readonly string[], scores?: Record<string, number>) => {
    const { onSyncSessionContextToFiles, rankedContextScores } = host.current;
    if (!onSyncSessionContextToFiles) return;
    const list = normalizeContextPathList(paths);
    let out: Record<string, number>;
    if (scores) out = { ...scores };
    else {
      out = {};
      for (const p of list) out[p] = typeof rankedContextScores[p] === 'number' ? rankedContextScores[p] : 0;
    }
    onSyncSessionContextToFiles(list, out);
  };

  const storeDraft = (id: string, text: string) => store.setComposerDraft(id, text).catch(noop);

  const core: ChatCore = {
    get view() {
      return view();
    },
    viewStore,
    update,
    desktop,
    store,
    host,
    token,
    renewSession,
    sortedTemplates,
    generating,
    runtimes,
    draftCache,
    summaries: new Map(),
    closedIds: new Set(),
    storedThreads: new WeakSet(),
    preparingSends: new Set(),
    followBottom: { current: true },
    runs,

    isCurrentChat: (id) => !view().between && view().activeId === id,
    setComposerByWorkspace(text) {
      runs.workspaceComposerChanges += 1;
      update({ composer: text });
    },
    showError(failure) {
      update({ errorLine: failureText(failure) });
    },
    clearErrors() {
      update({ errorLine: null, gatewayError: null });
    },
    beginBusy(text, cancel = null) {
      if (view().busy !== null) return false;
      update({ busy: text, busyCancel: cancel });
      return true;
    },
    endBusy() {
      update({ busy: null, busyCancel: null });
    },
    currentSettings,
    instructionFor(settings) {
      const template = settings.templateStableKey ? (sortedTemplates.current.find((t) => t.stableKey === settings.templateStableKey) ?? null) : null;
      return buildChatInstruction({
        tone: settings.tone,
        richReplies: settings.richReplies,
        template,
        taxonomy: host.current.vaultTaxonomy,
        outputPresets: host.current.vaultPromptOutputPresets,
      });
    },
    syncContextToHost,
    applySessionSettings(settings) {
      update({ settings: displayOf(settings) });
      syncContextToHost(settings.contextPaths);
    },
    saveSessionSettings(id, patch) {
      store.updateSessionSettings(id, patch).catch(noop);
      // The rail shows the mode in use, which the store keeps as the session's model.
      const { mode } = patch;
      if (mode === undefined || mode === null) return;
      const known = core.summaries.get(id);
      if (known) core.summaries.set(id, { ...known, model: mode });
      update((latest) => ({ openSessions: latest.openSessions.map((s) => (s.id === id ? { ...s, model: mode } : s)) }));
    },
    storeWorkspace: () => store.setWorkspace({ lastActiveSessionId: view().activeId, lastActiveProviderId: gatewayProviderId, tabSessionIds: view().tabs }),
    storeDraft,
    clearDraft(id) {
      draftCache.delete(id);
      void storeDraft(id, '');
    },
    askOpenSessions() {
      update((latest) => ({ openSessionsAsked: latest.openSessionsAsked + 1 }));
    },
    snapshotActiveTab() {
      const { activeId: id, composer } = view();
      if (!id) return;
      const record = runtimes.get(id);
      const isGenerating = generating.isGenerating(id);
      runtimes.set(id, {
        messages: record?.messages ?? [],
        settings: currentSettings(),
        composerDraft: composer,
        status: record ? record.status : isGenerating ? 'generating' : 'idle',
        abortController: record ? record.abortController : null,
        webSearchEvent: record?.webSearchEvent ?? null,
        gatewayError: record?.gatewayError ?? null,
      });
    },
    saveDraftOnLeave() {
      const { activeId: id, composer } = view();
      if (runs.draftTimer) clearTimeout(runs.draftTimer);
      runs.draftTimer = null;
      if (!id) return;
      draftCache.set(id, composer);
      void storeDraft(id, composer);
    },
    leaveActiveChat() {
      const { opening, composer: typed } = view();
      if (!opening) {
        core.snapshotActiveTab();
        core.saveDraftOnLeave();
        return;
      }
      if (opening.knownDraft !== null) {
        if (typed !== opening.knownDraft) {
          draftCache.set(opening.id, typed);
          void storeDraft(opening.id, typed);
        }
      } else if (typed !== '') opening.typedBeforeLeaving = typed;
      update({ opening: null, activeId: opening.prev });
    },
  };
  return core;
}

/** The workspace's core, made on the first render; its refs follow the latest props and sign-in. */
export function useChatCore(
  props: ChatWorkspaceProps,
  accessToken: string | null,
  generating: GeneratingSessions,
  store: ChatHistoryClient,
  desktop: boolean,
  renewSession?: () => Promise<string | null>,
): ChatCore {
  const host = useRef(props);
  host.current = props;
  const token = useRef(accessToken);
  token.current = accessToken;
  const renew = useRef(renewSession);
  renew.current = renewSession;
  const sorted = useMemo(() => sortTemplates(props.vaultPromptTemplates), [props.vaultPromptTemplates]);
  const sortedTemplates = useRef(sorted);
  sortedTemplates.current = sorted;
  const { isGenerating, markGenerating } = generating;
  const [core] = useState(() =>
    createChatCore({
      store,
      desktop,
      host,
      token,
      renewSession: renew,
      sortedTemplates,
      generating: { isGenerating, markGenerating },
    }),
  );
  useViewStore(core.viewStore);
  return core;
}
