// The chat workspace's shared record: the view, each chat's runtime record and drafts, and the
// small steps every part of the workspace takes on them. It is made once per workspace and
// never changes identity, so the hooks built on it read the latest state at the time they run.
import { useMemo, useRef, useState } from 'react';
import type { VaultPromptTemplate } from '../catalogues/catalogueTypes';
import { buildChatInstruction } from './chatInstruction';
import type { ChatHistoryClient, ChatHistorySessionSummary, ChatHistorySettingsPatch } from './chatHistoryClient';
import {
  normalizeContextPathList,
  sortTemplates,
  type ChatSettings,
  type ChatTabRuntime,
  type ChatThreadMessage,
} from './chatSessionModel';
import { displayOf, failureText, initialView, noop, type ChatWorkspaceProps, type WorkspaceView } from './chatWorkspaceView';
import { gatewayProviderId } from './gatewayClient';
import type { GeneratingSessions } from './useGeneratingSessions';

export interface ChatCore {
  readonly view: WorkspaceView;
  rerender(): void;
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
  readonly runtimes: Map<string, ChatTabRuntime>;
  readonly draftCache: Map<string, string>;
  readonly summaries: Map<string, ChatHistorySessionSummary>;
  readonly closedIds: Set<string>;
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

  isCurrentChat(id: string): boolean;
  showThread(id: string | null, thread: ChatThreadMessage[]): void;
  setComposerByWorkspace(text: string): void;
  showError(failure: unknown): void;
  clearErrors(): void;
  beginBusy(text: string, cancel?: (() => void) | null): boolean;
  endBusy(): void;
  currentSettings(): ChatSettings;
  instructionFor(settings: Omit<ChatSettings, 'contextPaths'>): string;
  syncContextToHost(paths: readonly string[], scores?: Record<string, number>): void;
  applySessionSettings(settings: ChatSettings): void;
  saveSessionSettings(id: string, patch: ChatHistorySettingsPatch): void;
  storeWorkspace(): Promise<null>;
  storeDraft(id: string, text: string): Promise<unknown>;
  clearDraft(id: string): void;
  askOpenSessions(): void;
  /** Keeps what the active chat shows in its runtime record before another chat is shown. */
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
  rerender(): void;
  host: { readonly current: ChatWorkspaceProps };
  token: { readonly current: string | null };
  renewSession?: { readonly current: (() => Promise<string | null>) | undefined };
  sortedTemplates: { readonly current: VaultPromptTemplate[] };
  generating: Pick<GeneratingSessions, 'isGenerating' | 'markGenerating'>;
}

export function createChatCore({ store, desktop, rerender, host, token, renewSession = { current: undefined }, sortedTemplates, generating }: ChatCoreDeps): ChatCore {
  const view = initialView();
  const runtimes = new Map<string, ChatTabRuntime>();
  const draftCache = new Map<string, string>();
  const runs: ChatCore['runs'] = {
    sendCreatedSession: false,
    newChatRun: null,
    sendWaitsForNewChat: false,
    workspaceComposerChanges: 0,
    draftTimer: null,
  };

  const currentSettings = (): ChatSettings => ({ ...view.settings, contextPaths: normalizeContextPathList(host.current.rankedContextPaths) });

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
    view,
    rerender,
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
    preparingSends: new Set(),
    followBottom: { current: true },
    runs,

    isCurrentChat: (id) => !view.between && view.activeId === id,
    showThread(id, thread) {
      view.shownThread = thread;
      view.shownThreadId = id;
      rerender();
    },
    setComposerByWorkspace(text) {
      runs.workspaceComposerChanges += 1;
      view.composer = text;
      rerender();
    },
    showError(failure) {
      view.errorLine = failureText(failure);
      rerender();
    },
    clearErrors() {
      view.errorLine = null;
      view.gatewayError = null;
    },
    beginBusy(text, cancel = null) {
      if (view.busy !== null) return false;
      view.busy = text;
      view.busyCancel = cancel;
      rerender();
      return true;
    },
    endBusy() {
      view.busy = null;
      view.busyCancel = null;
      rerender();
    },
    currentSettings,
    instructionFor(settings) {
      const template = settings.templateStableKey
        ? sortedTemplates.current.find((t) => t.stableKey === settings.templateStableKey) ?? null
        : null;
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
      view.settings = displayOf(settings);
      syncContextToHost(settings.contextPaths);
      rerender();
    },
    saveSessionSettings(id, patch) {
      store.updateSessionSettings(id, patch).catch(noop);
    },
    storeWorkspace: () =>
      store.setWorkspace({ lastActiveSessionId: view.activeId, lastActiveProviderId: gatewayProviderId, tabSessionIds: view.tabs }),
    storeDraft,
    clearDraft(id) {
      draftCache.delete(id);
      void storeDraft(id, '');
    },
    askOpenSessions() {
      view.openSessionsAsked += 1;
      rerender();
    },
    snapshotActiveTab() {
      const id = view.activeId;
      if (!id) return;
      const record = runtimes.get(id);
      const isGenerating = generating.isGenerating(id);
      runtimes.set(id, {
        messages: isGenerating && record ? record.messages : view.shownThread,
        settings: currentSettings(),
        composerDraft: view.composer,
        status: record ? record.status : isGenerating ? 'generating' : 'idle',
        abortController: record ? record.abortController : null,
        webSearchEvent: record ? record.webSearchEvent : view.webSearchEvent,
        gatewayError: record?.gatewayError ?? null,
      });
    },
    saveDraftOnLeave() {
      const id = view.activeId;
      if (runs.draftTimer) clearTimeout(runs.draftTimer);
      runs.draftTimer = null;
      if (!id) return;
      draftCache.set(id, view.composer);
      void storeDraft(id, view.composer);
    },
    leaveActiveChat() {
      const opening = view.opening;
      if (!opening) {
        core.snapshotActiveTab();
        core.saveDraftOnLeave();
        return;
      }
      const typed = view.composer;
      if (opening.knownDraft !== null) {
        if (typed !== opening.knownDraft) {
          draftCache.set(opening.id, typed);
          void storeDraft(opening.id, typed);
        }
      } else if (typed !== '') opening.typedBeforeLeaving = typed;
      view.opening = null;
      view.activeId = opening.prev;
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
  const [, setTick] = useState(0);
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
      rerender: () => setTick((t) => t + 1),
      host,
      token,
      renewSession: renew,
      sortedTemplates,
      generating: { isGenerating, markGenerating },
    }),
  );
  return core;
}
