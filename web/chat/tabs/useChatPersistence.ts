// What the chat store keeps of the workspace: the tabs restored at start, the open-sessions list
// for the rail, the shown thread and the workspace record stored after a pause, and the
// composer's draft stored after a shorter one.
import { useCallback, useEffect, useRef } from 'react';
import type { ChatHistorySessionSummary } from '../core/chatHistoryClient';
import { moveToFront, NO_SESSION_DRAFT_KEY, normalizeSessionSettings, storedThread, threadRows } from '../core/chatSessionModel';
import { noop } from '../core/chatWorkspaceView';
import { gatewayProviderId } from '../gateway/gatewayClient';
import type { ChatCore } from '../core/useChatCore';
import { shownChatId, useShownThread } from '../core/chatRuntimes';

export const DRAFT_STORE_DELAY_MS = 450;
export const PERSIST_DELAY_MS = 550;

/** The tabs of the last run, restored once at start unless a send has already made a chat. */
async function restoreTabs(core: ChatCore, cancelled: () => boolean): Promise<void> {
  const { store } = core;
  const stale = () => cancelled() || core.runs.sendCreatedSession;
  const record = await store.getWorkspace();
  if (stale()) return;
  const ids = record.tabSessionIds ?? [];
  if (ids.length === 0) return;
  const reads = await Promise.all(
    ids.map((id) =>
      store.getSession(id).then(
        (d) => d,
        () => null,
      ),
    ),
  );
  if (stale()) return;
  const loaded = reads.filter((d): d is NonNullable<typeof d> => d !== null && d.session.status === 'open' && d.session.providerId === gatewayProviderId);
  if (loaded.length === 0) return;
  const tabs = loaded.map((d) => d.session.id);
  const active = record.lastActiveSessionId && tabs.includes(record.lastActiveSessionId) ? record.lastActiveSessionId : tabs[0];
  for (const d of loaded) core.summaries.set(d.session.id, d.session);
  const detail = loaded.find((d) => d.session.id === active)!;
  const settings = normalizeSessionSettings(detail.settings);
  const draft = core.draftCache.get(active) ?? detail.composerDraft ?? '';
  const thread = storedThread(detail.messages);
  core.storedThreads.add(thread);
  core.runtimes.set(active, {
    messages: thread,
    settings,
    composerDraft: draft,
    status: 'idle',
    abortController: null,
    webSearchEvent: null,
    gatewayError: null,
  });
  core.update({ tabs: moveToFront(tabs, active), activeId: active });
  core.applySessionSettings(settings);
  core.setComposerByWorkspace(draft);
  core.askOpenSessions();
}

export function useChatPersistence(core: ChatCore, generatingIds: ReadonlySet<string>): { onComposerInput(text: string): void } {
  const { view, store, desktop } = core;

  // Start-up restore, once per run.
  useEffect(() => {
    if (!desktop) return;
    let cancelled = false;
    restoreTabs(core, () => cancelled).catch(noop);
    return () => {
      cancelled = true;
    };
  }, [core, desktop]);

  // The open-sessions list; a reply that arrives after a newer load started is dropped.
  const openSessionsLoad = useRef(0);
  const { openSessionsAsked } = view;
  useEffect(() => {
    if (!desktop) return;
    const load = ++openSessionsLoad.current;
    void store
      .listOpenSessions(gatewayProviderId)
      .then(
        (list) => list,
        () => [] as ChatHistorySessionSummary[],
      )
      .then((list) => {
        if (load !== openSessionsLoad.current) return;
        for (const s of list) core.summaries.set(s.id, s);
        core.update({ openSessions: list });
      });
  }, [core, desktop, store, openSessionsAsked]);

  // The thread and the workspace record follow 550 ms after the last change. A thread only read
  // from the store is not a change.
  const shownThread = useShownThread(core);
  const shownId = shownChatId(view);
  const { activeId, tabs } = view;
  useEffect(() => {
    if (!desktop || !activeId || shownId !== activeId) return;
    if (core.storedThreads.has(shownThread)) return;
    if (core.generating.isGenerating(activeId) || core.preparingSends.has(activeId)) return;
    const thread = shownThread;
    const tabList = tabs;
    const timer = setTimeout(() => {
      void (async () => {
        try {
          await store.replaceMessages(activeId, threadRows(thread));
        } catch {
          return;
        }
        core.storedThreads.add(thread);
        const ids = tabList.includes(activeId) ? tabList : [...tabList, activeId];
        await store.setWorkspace({ lastActiveSessionId: activeId, lastActiveProviderId: gatewayProviderId, tabSessionIds: ids }).catch(noop);
      })();
    }, PERSIST_DELAY_MS);
    return () => clearTimeout(timer);
  }, [core, desktop, store, shownThread, shownId, activeId, tabs, generatingIds]);

  useEffect(
    () => () => {
      if (core.runs.draftTimer) clearTimeout(core.runs.draftTimer);
    },
    [core],
  );

  // A draft is stored only if, after the pause, its chat is still shown and the workspace has not
  // set the composer since.
  const onComposerInput = useCallback(
    (text: string) => {
      core.update({ composer: text });
      // A chat being made or read takes what was typed meanwhile once it is current.
      const { between, opening, activeId: id } = core.view;
      if (between || opening) return;
      core.draftCache.set(id ?? NO_SESSION_DRAFT_KEY, text);
      if (!id) return;
      const { runs } = core;
      if (runs.draftTimer) clearTimeout(runs.draftTimer);
      const mark = runs.workspaceComposerChanges;
      runs.draftTimer = setTimeout(() => {
        runs.draftTimer = null;
        const now = core.view;
        if (now.activeId === id && !now.between && !now.opening && runs.workspaceComposerChanges === mark) void core.storeDraft(id, text);
      }, DRAFT_STORE_DELAY_MS);
    },
    [core],
  );

  return { onComposerInput };
}
