// A reply's life in its chat's runtime record: started, grown as it streams, finished or stopped.
// The record is the reply's home whichever chat is shown; the message list draws the shown
// chat's record, so the thread on screen follows it without being told.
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
  return controller;
}

/** Sets a chat's thread in its record, making the record, in `status`, when the chat has none yet. */
export function writeThread(core: ChatCore, id: string, messages: ChatThreadMessage[], status: 'idle' | 'generating' = 'idle'): void {
  if (core.runtimes.get(id)) {
    core.runtimes.change(id, { messages });
    return;
  }
  core.runtimes.set(id, {
    messages,
    settings: core.currentSettings(),
    composerDraft: '',
    status,
    abortController: null,
    webSearchEvent: null,
  });
}

export function updateReplyThread(core: ChatCore, id: string, change: ThreadEdit): void {
  writeThread(core, id, change(core.runtimes.get(id)?.messages ?? []), 'generating');
}

export function recordWebSearch(core: ChatCore, id: string, event: WebSearchEvent): void {
  core.runtimes.change(id, { webSearchEvent: event });
  updateReplyThread(core, id, applyWebSearch(event));
}

export function finishReply(core: ChatCore, id: string, thread: ChatThreadMessage[]): void {
  core.generating.markGenerating(id, false);
  // The finished thread is stored here, once; marked as stored, the shown thread is not written
  // again when the pause after its last change ends; after a failed write the next change of the
  // chat stores it.
  core.storedThreads.add(thread);
  core.runtimes.change(id, { status: 'idle', abortController: null, messages: thread });
  core.store.replaceMessages(id, threadRows(thread)).catch(() => core.storedThreads.delete(thread));
}

export function stopActiveReply(core: ChatCore): void {
  const id = core.view.activeId;
  if (!id) return;
  const record = core.runtimes.get(id);
  record?.abortController?.abort();
  if (record) {
    // A reply stopped before any text leaves no empty assistant message to store and resend.
    core.runtimes.change(id, { status: 'idle', abortController: null, messages: markUnfinished(dropEmptyPlaceholder(record.messages), 'stopped') });
  }
  core.generating.markGenerating(id, false);
}
