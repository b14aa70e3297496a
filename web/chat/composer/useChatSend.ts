// Sending a message and streaming its reply. The message and the reply go into their chat's
// runtime record, whichever chat is shown meanwhile; the message list draws the shown chat's.
import { useState } from 'react';
import { countGeneratingTabs, MAX_GENERATING_CHATS, threadRows, webSearchRequestValue, type ChatThreadMessage } from '../core/chatSessionModel';
import { noop, SIGN_IN_LINE } from '../core/chatWorkspaceView';
import { longThreadDialogChars, threadCharCount } from '../compression/compression';
import type { ChatCore } from '../core/useChatCore';
import { chatTitler } from './chatTitle';
import { startReply, stopActiveReply, writeThread } from './replyRecord';
import { streamReply } from './replyStream';
import { contextForSend, contextPicker } from './sendContext';
import { chatForSend, waitForChosenChat } from './sendTarget';

export { SESSION_ENDED_LINE } from './replyStream';

const LIMIT_LINE = `Up to ${MAX_GENERATING_CHATS} chats can generate at once. Stop one or wait for it to finish.`;

export interface ChatSend {
  sendMessage(): Promise<void>;
  /** Stops the active chat's reply, keeping what has streamed so far. */
  stopGeneration(): void;
}

interface UndoneSend {
  chatId: string;
  text: string;
  /** The chat's thread before the message was added to it. */
  before: ChatThreadMessage[];
}

/** An undone send gives its text back and keeps it as the chat's draft, so nothing typed is lost. */
function giveBackUndoneSend(core: ChatCore, { chatId, text, before }: UndoneSend, failed: string): void {
  core.draftCache.set(chatId, text);
  void core.storeDraft(chatId, text);
  core.runtimes.change(chatId, { messages: before });
  if (core.isCurrentChat(chatId)) {
    core.update({ errorLine: failed });
    core.setComposerByWorkspace(text);
  } else core.runtimes.change(chatId, { composerDraft: text });
}

export function chatSendOperations(core: ChatCore): ChatSend {
  const titleOnce = chatTitler(core);
  const pickContext = contextPicker();

  const sendMessage = async () => {
    if (!(await waitForChosenChat(core))) return;
    const { composer, busy, activeId } = core.view;
    const text = composer.trim();
    if (text === '' || !core.desktop || busy) return;
    const accessToken = core.token.current;
    if (!accessToken) {
      core.update({ errorLine: SIGN_IN_LINE });
      return;
    }
    if (activeId && core.generating.isGenerating(activeId)) return;
    if (countGeneratingTabs(core.runtimes) >= MAX_GENERATING_CHATS) {
      core.update({ errorLine: LIMIT_LINE });
      return;
    }
    const host = core.host.current;
    const settings = core.currentSettings();
    const instruction = core.instructionFor(settings);
    core.clearErrors();
    core.setComposerByWorkspace('');

    const chatId = await chatForSend(core, settings, text);
    if (chatId === null) return;
    core.clearDraft(chatId);
    const before = core.runtimes.get(chatId)?.messages ?? [];
    const thread: ChatThreadMessage[] = [...before, { role: 'user', content: text }];
    const placeholder: ChatThreadMessage =
      settings.mode === 'research' ? { role: 'assistant', content: '', reasoning: '' } : { role: 'assistant', content: '' };
    core.preparingSends.add(chatId);
    if (threadCharCount(thread) >= longThreadDialogChars) core.update((latest) => ({ notices: { ...latest.notices, dialogDismissed: false } }));
    writeThread(core, chatId, [...thread, placeholder]);
    core.followBottom.current = true;
    titleOnce(chatId, text);

    const requestMessages = threadRows(thread);
    const context = await contextForSend(host, pickContext(host));
    core.preparingSends.delete(chatId);
    if ('failed' in context) {
      giveBackUndoneSend(core, { chatId, text, before }, context.failed);
      return;
    }
    if (core.closedIds.has(chatId)) return;

    const controller = startReply(core, chatId, [...thread, placeholder], settings);
    // The typed message is stored before the reply streams, so a crash mid-reply keeps it.
    await core.store.replaceMessages(chatId, requestMessages).catch(noop);
    if (controller.signal.aborted) return;
    const body = {
      messages: requestMessages,
      mode: settings.mode,
      chatId,
      tone: instruction || undefined,
      injectContext: context.files ? { files: context.files } : undefined,
      webSearch: webSearchRequestValue(settings.webSearchPref),
    };
    await streamReply(core, { chatId, thread, body, accessToken, controller, host });
  };

  return { sendMessage, stopGeneration: () => stopActiveReply(core) };
}

export function useChatSend(core: ChatCore): ChatSend {
  // Made once: the operations keep which chats were titled and the last context cap announced.
  const [operations] = useState(() => chatSendOperations(core));
  return operations;
}
