// A chat's title, taken from the first message sent in it.
import { TITLE_PREVIEW_LIMIT } from '../core/chatSessionModel';
import { noop } from '../core/chatWorkspaceView';
import { cutCodeUnits } from '../core/textCuts';
import type { ChatCore } from '../core/useChatCore';

/** Titles a chat that has no title yet, once: later sends to it leave the title alone. */
export function chatTitler(core: ChatCore): (chatId: string, text: string) => void {
  const titled = new Set<string>();
  return (chatId, text) => {
    const { summaries } = core;
    if (summaries.get(chatId)?.titlePreview || titled.has(chatId)) return;
    titled.add(chatId);
    const titlePreview = cutCodeUnits(text, TITLE_PREVIEW_LIMIT);
    core.store
      .updateSessionMeta(chatId, { titlePreview })
      .then(() => {
        const cached = summaries.get(chatId);
        if (cached) summaries.set(chatId, { ...cached, titlePreview });
        core.askOpenSessions();
      })
      .catch(noop);
  };
}
