// The chat tabs: switching to a chat, making a new one, closing one (asking first when it holds
// something), opening one from the rail, and the text another feature hands over, which opens a
// new chat of its own.
import { useEffect, useMemo, useRef } from 'react';
import type { HandedOverDraft } from '../core/chatWorkspaceView';
import type { ChatCore } from '../core/useChatCore';
import { closeChatTab, requestCloseTab } from './closeChat';
import { newChat, type NewChatOptions } from './newChat';
import { openFromRail, switchToTab } from './switchChat';

export type { NewChatOptions } from './newChat';

export interface ChatTabs {
  /** `tabList` may still be coming (a rail entry being registered); the switch starts at once. */
  switchToTab(id: string, tabList?: string[] | Promise<string[]>): Promise<void>;
  /** `composerText` goes into the new chat's composer, before anything typed while it was made. */
  newChat(options?: NewChatOptions): Promise<void>;
  closeChatTab(id: string): Promise<void>;
  /** Closes at once a chat that holds nothing; otherwise asks through the close dialog. */
  requestCloseTab(id: string): Promise<void>;
  openFromRail(id: string): Promise<void>;
}

export function chatTabOperations(core: ChatCore): ChatTabs {
  return {
    switchToTab: (id, tabList) => switchToTab(core, id, tabList),
    newChat: (options) => newChat(core, options),
    closeChatTab: (id) => closeChatTab(core, id),
    requestCloseTab: (id) => requestCloseTab(core, id),
    openFromRail: (id) => openFromRail(core, id),
  };
}

export function useChatTabs(core: ChatCore): ChatTabs {
  return useMemo(() => chatTabOperations(core), [core]);
}

/**
 * A text handed over by another feature opens a new chat that keeps the attached files. Under
 * the busy overlay it waits, so it never replaces what the user is typing.
 */
export function useHandedOverDraft(core: ChatCore, tabs: ChatTabs, pendingComposerDraft: HandedOverDraft | null): void {
  const handling = useRef(false);
  const seen = useRef<HandedOverDraft | null>(null);
  const busyNow = core.view.busy !== null;
  const { newChat } = tabs;
  useEffect(() => {
    if (pendingComposerDraft === null) {
      seen.current = null;
      return;
    }
    if (pendingComposerDraft === seen.current || handling.current || busyNow) return;
    seen.current = pendingComposerDraft;
    handling.current = true;
    core.host.current.onConsumedComposerDraft();
    const text = pendingComposerDraft.text.trim();
    const { contextPaths, contextScores = {} } = pendingComposerDraft;
    if (text === '') {
      handling.current = false;
      return;
    }
    void (async () => {
      try {
        await newChat({ clearVaultContext: false, composerText: text, attach: contextPaths ? { paths: contextPaths, scores: contextScores } : undefined });
      } catch (failure) {
        core.showError(failure);
      } finally {
        handling.current = false;
      }
    })();
  }, [core, pendingComposerDraft, busyNow, newChat]);
}
