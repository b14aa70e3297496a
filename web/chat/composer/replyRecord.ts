// A reply's life in its chat's runtime record: started, grown as it streams, finished or stopped.
// The record is the reply's home whichever chat is shown; the thread on screen follows it only
// while its chat is the current one.
import { threadRows, type ChatSettings, type ChatThreadMessage } from '../core/chatSessionModel';
import type { WebSearchEvent } from '../gateway/gatewayClient';
import type { ChatCore } from '../core/useChatCore';
import { applyWebSearch, dropEmptyPlaceholder, markUnfinished, type ThreadEdit } from './threadEdits';

/** Marks the chat as generating with a fresh record holding `messages`; the controller stops it. */
export function startReply(core: ChatCore, chatId: string, messages: ChatThreadMessage[], settings: ChatSettings): AbortController {
  core.generating.markGenerating(chatId, true);
  const controller = new AbortController();
  core.runtimes.set(chatId, {
    messages,
    settings,
    composerDraft: '',
    status: 'generating',
    abortController: controller,
    webSearchEvent: null,
    gatewayError: null,
  });
  if (core.isCurrentChat(chatId)) core.update({ webSearchEvent: null });
  return controller;
}

export function updateReplyThread(core: ChatCore, id: string, change: ThreadEdit): void {
  let record = core.runtimes.get(id);
  if (!record) {
    record = {
      messages: [],
      settings: core.currentSettings(),
      composerDraft: '',
      status: 'generating',
      abortController: null,
      webSearchEvent: null,
    };
    core.runtimes.set(id, record);
  }
  record.messages = change(record.messages);
  if (core.isCurrentChat(id)) core.showThread(id, record.messages);
}

export function recordWebSearch(core: ChatCore, id: string, event: WebSearchEvent): void {
  const record = core.runtimes.get(id);
  if (record) record.webSearchEvent = event;
  if (core.isCurrentChat(id)) core.update({ webSearchEvent: event });
  updateReplyThread(core, id, applyWebSearch(event));
}

export function finishReply(core: ChatCore, id: string, thread: ChatThreadMessage[]): void {
  core.generating.markGenerating(id, false);
  const record = core.runtimes.get(id);
  if (record) {
    record.status = 'idle';
    record.abortController = null;
    record.messages = thread;
  }
  // The finished thread is stored here, once; marked as stored, the shown thread is not written
  // again when the pause after its last change ends; after a failed write the next change of the
  // chat stores it.
  core.storedThreads.add(thread);
  if (core.isCurrentChat(id)) core.showThread(id, thread);
  core.store.replaceMessages(id, threadRows(thread)).catch(() => core.storedThreads.delete(thread));
}

export function stopActiveReply(core: ChatCore): void {
  const id = core.view.activeId;
  if (!id) return;
  const record = core.runtimes.get(id);
  record?.abortController?.abort();
  if (record) {
    record.status = 'idle';
    record.abortController = null;
    // A reply stopped before any text leaves no empty assistant message to store and resend.
    record.messages = markUnfinished(dropEmptyPlaceholder(record.messages), 'stopped');
    if (core.isCurrentChat(id)) core.showThread(id, record.messages);
  }
  core.generating.markGenerating(id, false);
}
