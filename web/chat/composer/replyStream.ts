// Streaming a reply from the AI service into its chat, renewing a refused session once.
import type { ChatThreadMessage } from '../core/chatSessionModel';
import { failureText, type ChatWorkspaceProps } from '../core/chatWorkspaceView';
import { streamGatewayChat, type GatewayChatRequest, type GatewayHttpError } from '../gateway/gatewayClient';
import type { ChatCore } from '../core/useChatCore';
import { finishReply, recordWebSearch, updateReplyThread } from './replyRecord';
import { appendToLast, dropEmptyPlaceholder, markUnfinished } from './threadEdits';

export const SESSION_ENDED_LINE = 'Your session has ended. Sign in again to chat.';

export interface ReplyRun {
  chatId: string;
  /** The thread the request was made from, for when the chat's record is gone. */
  thread: ChatThreadMessage[];
  body: GatewayChatRequest;
  accessToken: string;
  controller: AbortController;
  /** The workspace's props when the message was sent. */
  host: ChatWorkspaceProps;
}

export async function streamReply(core: ChatCore, run: ReplyRun): Promise<void> {
  const { chatId, thread, controller, host } = run;
  const latest = () => core.runtimes.get(chatId)?.messages ?? thread;
  const showFailure = (error: GatewayHttpError) => {
    // What arrived before a failure stays, marked as cut off.
    const messages = markUnfinished(dropEmptyPlaceholder(latest()), 'cut');
    if (core.isCurrentChat(chatId)) core.update({ gatewayError: error, errorLine: null });
    else core.runtimes.change(chatId, { gatewayError: error });
    finishReply(core, chatId, messages);
  };
  // A refused session is renewed once and the message sent again; when the sign-in service
  // no longer knows the session either, the user is signed out and told so.
  let token = run.accessToken;
  for (let attempt = 0; ; attempt++) {
    let refused: GatewayHttpError | null = null;
    try {
      await streamGatewayChat({
        accessToken: token,
        body: run.body,
        signal: controller.signal,
        onWebSearch: (event) => recordWebSearch(core, chatId, event),
        onReasoningDelta: (piece) => updateReplyThread(core, chatId, appendToLast('reasoning', piece)),
        onDelta: (piece) => updateReplyThread(core, chatId, appendToLast('content', piece)),
        onDone: () => finishReply(core, chatId, latest()),
        onError: (error) => {
          if (error.sessionRefused && attempt === 0 && core.renewSession.current) refused = error;
          else showFailure(error);
        },
      });
    } catch (failure) {
      // The gateway address itself is unusable: nothing was sent.
      if (core.isCurrentChat(chatId)) core.update({ errorLine: failureText(failure) });
      finishReply(core, chatId, dropEmptyPlaceholder(latest()));
      return;
    }
    if (refused === null) return;
    const renewed = await core.renewSession.current!().catch(() => null);
    if (controller.signal.aborted) return;
    if (renewed === null) {
      showFailure({ kind: 'generic', message: SESSION_ENDED_LINE });
      host.onCopyToast(SESSION_ENDED_LINE, 'error');
      return;
    }
    token = renewed;
  }
}
