// Compressing a chat: its tail after the first user turn summarised into one reply under a busy
// overlay that can be cancelled, the tail meter, and the two long-thread notices.
import { useEffect, useMemo } from 'react';
import { threadRows, type ChatThreadMessage } from '../core/chatSessionModel';
import { failureText } from '../core/chatWorkspaceView';
import {
  compressMeter,
  compressMinTailChars,
  longThreadDialogChars,
  longThreadNoticeChars,
  noticeFlagsForCount,
  nothingToCompressToast,
  splitPinnedTail,
  threadCharCount,
  type CompressMeter,
} from './compression';
import { GatewaySummaryError, requestGatewaySummary } from '../gateway/gatewayClient';
import type { ChatCore } from '../core/useChatCore';
import { shownChatId, shownThread, useShownThread } from '../core/chatRuntimes';

export interface ChatCompressionActions {
  compressThread(): Promise<void>;
  openCompress(): void;
  closeCompress(): void;
  dismissBanner(): void;
  dismissLongDialog(): void;
}

export interface ChatCompression extends ChatCompressionActions {
  shownCount: number;
  meter: CompressMeter;
  showBanner: boolean;
  showLongDialog: boolean;
}

export function chatCompressionOperations(core: ChatCore): ChatCompressionActions {
  const { store, runtimes } = core;
  const closeCompress = () => core.update({ compressOpen: false });

  const compressThread = async () => {
    const { activeId: id, opening, busy } = core.view;
    if (!id || opening || !core.desktop || core.generating.isGenerating(id) || busy !== null) return closeCompress();
    const accessToken = core.token.current;
    if (!accessToken) {
      core.update({ errorLine: 'Sign in to compress threads.' });
      return closeCompress();
    }
    const { pinned, tail } = splitPinnedTail(shownThread(core));
    const tailChars = threadCharCount(tail);
    if (pinned.length === 0 || tail.length === 0 || tailChars < compressMinTailChars) {
      closeCompress();
      core.host.current.onCopyToast(nothingToCompressToast(tailChars), 'error');
      return;
    }
    // A stalled gateway must not lock the workspace: the overlay offers Cancel, which aborts
    // the summary and leaves the thread as it was.
    const controller = new AbortController();
    if (!core.beginBusy('Compressing thread…', () => controller.abort())) return closeCompress();
    closeCompress();
    const settings = core.currentSettings();
    const tone = core.instructionFor(settings);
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
        core.update({ errorLine: failureText(failure) });
        return;
      }
      if (controller.signal.aborted) return;
      if (runtimes.get(id)) runtimes.change(id, { messages: thread, status: 'idle' });
      else runtimes.set(id, { messages: thread, settings, composerDraft: '', status: 'idle', abortController: null, webSearchEvent: null });
      core.host.current.onCopyToast('Thread compressed — opening message kept; tail summarized into one reply.', 'success');
    } catch (failure) {
      if (controller.signal.aborted) return;
      if (failure instanceof GatewaySummaryError) core.update({ errorLine: failure.httpError.message, gatewayError: null });
      else core.update({ errorLine: failureText(failure) });
    } finally {
      core.endBusy();
    }
  };

  return {
    compressThread,
    closeCompress,
    openCompress() {
      core.update({ compressOpen: true });
    },
    dismissBanner() {
      core.update((latest) => ({ notices: { ...latest.notices, bannerDismissed: true } }));
    },
    dismissLongDialog() {
      // The question is asked once per chat: it comes back only when the chat has grown since.
      const shownId = shownChatId(core.view);
      const count = threadCharCount(shownThread(core));
      core.update(({ longDialogAnswered, notices }) => ({
        longDialogAnswered: shownId ? new Map(longDialogAnswered).set(shownId, count) : longDialogAnswered,
        notices: { ...notices, dialogDismissed: true },
      }));
    },
  };
}

export function useChatCompression(core: ChatCore): ChatCompression {
  const actions = useMemo(() => chatCompressionOperations(core), [core]);
  const { view } = core;
  const thread = useShownThread(core);
  const shownThreadId = shownChatId(view);
  const { activeId } = view;

  // The long-thread notices: both come back for another chat, and each once the thread has
  // dropped under its threshold.
  useEffect(() => {
    core.update({ notices: { bannerDismissed: false, dialogDismissed: false } });
  }, [activeId, core]);
  const shownCount = useMemo(() => threadCharCount(thread), [thread]);
  const meter = useMemo(() => compressMeter(thread), [thread]);
  useEffect(() => {
    core.update(({ longDialogAnswered, notices }) => {
      let answered = longDialogAnswered;
      if (shownThreadId && shownCount < longThreadDialogChars && answered.has(shownThreadId)) {
        const kept = new Map(answered);
        kept.delete(shownThreadId);
        answered = kept;
      }
      return { longDialogAnswered: answered, notices: noticeFlagsForCount(notices, shownCount) };
    });
  }, [shownCount, shownThreadId, core]);

  const showNotices = core.desktop && thread.length > 0;
  const answeredAt = shownThreadId ? view.longDialogAnswered.get(shownThreadId) : undefined;
  const answeredAtThisSize = answeredAt !== undefined && shownCount <= answeredAt;
  return {
    ...actions,
    shownCount,
    meter,
    showBanner: showNotices && shownCount >= longThreadNoticeChars && !view.notices.bannerDismissed,
    showLongDialog: showNotices && shownCount >= longThreadDialogChars && !view.notices.dialogDismissed && !answeredAtThisSize,
  };
}
