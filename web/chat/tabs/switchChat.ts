// Switching to a chat: one still generating is shown from its runtime record at once; any other
// is read from the chat store first, while it already counts as the active chat.
import { moveToFront, normalizeSessionSettings, storedThread, type ChatTabRuntime, type ChatThreadMessage } from '../core/chatSessionModel';
import type { ChatHistorySessionDetail } from '../core/chatHistoryClient';
import { gatewayProviderId } from '../gateway/gatewayClient';
import type { OpeningChat } from '../core/chatWorkspaceView';
import { mergeDraft, type ChatCore } from '../core/useChatCore';

type TabList = string[] | Promise<string[]>;

function sameRows(a: readonly ChatThreadMessage[], b: readonly ChatThreadMessage[]): boolean {
  return a.length === b.length && a.every((m, i) => m.role === b[i].role && m.content === b[i].content);
}

/** Makes the chat before a failed or refused open active again; what was typed stays. */
function revertOpening(core: ChatCore, opening: OpeningChat): void {
  core.update({ opening: null, activeId: opening.prev });
  const { composer } = core.view;
  const typed = composer !== (opening.knownDraft ?? '');
  if (!typed) core.setComposerByWorkspace(opening.prev ? (core.draftCache.get(opening.prev) ?? '') : '');
  else if (opening.prev) core.draftCache.set(opening.prev, composer);
}

/** Another chat was chosen before this one opened; what was typed for it is its draft. */
function keepDraftTypedBeforeLeaving(core: ChatCore, opening: OpeningChat, storedDraft: string): void {
  const { id } = opening;
  if (opening.knownDraft === null && opening.typedBeforeLeaving !== null && !core.closedIds.has(id)) {
    const draft = mergeDraft(storedDraft, opening.typedBeforeLeaving);
    core.draftCache.set(id, draft);
    void core.storeDraft(id, draft);
  }
}

async function showGeneratingChat(core: ChatCore, id: string, record: ChatTabRuntime, tabList?: TabList): Promise<void> {
  const { summaries } = core;
  core.update({ activeId: id });
  if (!summaries.has(id)) {
    const now = Date.now();
    summaries.set(id, {
      id,
      providerId: gatewayProviderId,
      model: record.settings.mode,
      titlePreview: null,
      firstUserPreview: null,
      status: 'open',
      createdAt: now,
      updatedAt: now,
      tabOrder: 0,
      lastMessageAt: null,
    });
  }
  core.applySessionSettings(record.settings);
  core.setComposerByWorkspace(core.draftCache.get(id) ?? record.composerDraft);
  core.clearErrors();
  const tabs = moveToFront((await tabList) ?? core.view.tabs, id);
  core.update({ tabs });
  await core.storeWorkspace();
  core.askOpenSessions();
}

/** Shows the chat just read, its draft merged with what was typed while it was being read. */
function showReadChat(core: ChatCore, opening: OpeningChat, detail: ChatHistorySessionDetail, record: ChatTabRuntime | undefined): void {
  const { id } = opening;
  core.summaries.set(id, detail.session);
  const settings = normalizeSessionSettings(detail.settings);
  core.applySessionSettings(settings);
  const storedDraft = detail.composerDraft ?? '';
  const { composer } = core.view;
  const draft = opening.knownDraft !== null ? composer : mergeDraft(storedDraft, composer);
  if (draft !== (opening.knownDraft ?? storedDraft)) {
    core.draftCache.set(id, draft);
    void core.storeDraft(id, draft);
  }
  core.setComposerByWorkspace(draft);
  const stored = storedThread(detail.messages);
  // A reply that finished while the chat was hidden keeps its reasoning and sources.
  const thread = record && sameRows(record.messages, stored) ? record.messages : stored;
  core.storedThreads.add(thread);
  const keptError = record?.gatewayError ?? null;
  core.runtimes.set(id, {
    messages: thread,
    settings,
    composerDraft: draft,
    status: 'idle',
    abortController: null,
    webSearchEvent: null,
    gatewayError: keptError,
  });
  core.update({ errorLine: null, gatewayError: keptError });
}

// The chosen chat is active from here on, so what is typed or sent while its session is read
// belongs to it; the previous thread stays shown until the read is in. Should the read fail,
// or find the chat closed, the chat before it is active again.
async function openStoredChat(core: ChatCore, id: string, record: ChatTabRuntime | undefined, tabList?: TabList): Promise<void> {
  let settle = () => {};
  const opening: OpeningChat = {
    id,
    prev: core.view.activeId,
    knownDraft: core.draftCache.get(id) ?? record?.composerDraft ?? null,
    typedBeforeLeaving: null,
    done: new Promise<void>((resolve) => (settle = resolve)),
  };
  core.update({ opening, activeId: id });
  core.setComposerByWorkspace(opening.knownDraft ?? '');
  const current = () => core.view.opening === opening;
  try {
    const tabs = moveToFront((await tabList) ?? core.view.tabs, id);
    const detail = await core.store.getSession(id);
    if (!current()) {
      keepDraftTypedBeforeLeaving(core, opening, detail.composerDraft ?? '');
      return;
    }
    if (detail.session.status !== 'open' || detail.session.providerId !== gatewayProviderId) {
      revertOpening(core, opening);
      return;
    }
    core.update({ opening: null, tabs });
    showReadChat(core, opening, detail, record);
    await core.storeWorkspace();
    core.askOpenSessions();
  } catch (failure) {
    if (current()) revertOpening(core, opening);
    throw failure;
  } finally {
    settle();
  }
}

export function switchToTab(core: ChatCore, id: string, tabList?: TabList): Promise<void> {
  if (!core.desktop || core.view.busy) return Promise.resolve();
  core.leaveActiveChat();
  const record = core.runtimes.get(id);
  return record && record.status === 'generating' ? showGeneratingChat(core, id, record, tabList) : openStoredChat(core, id, record, tabList);
}

/** Switches to a chat chosen in the rail, first making it a tab should it not be one. */
export async function openFromRail(core: ChatCore, id: string): Promise<void> {
  if (!core.desktop || core.view.busy) return;
  try {
    const { tabs: shown } = core.view;
    const tabs = shown.includes(id)
      ? shown
      : core.store
          .registerTab(id, gatewayProviderId)
          .then(() => core.store.getWorkspace())
          .then((record) => record.tabSessionIds ?? []);
    await switchToTab(core, id, tabs);
  } catch (failure) {
    core.showError(failure);
  }
}
