// Copying from the chat: the composer's draft, and one message through its copy menu, each
// marked as copied for a moment.
import { useEffect, useState } from 'react';
import type { ChatCore } from './useChatCore';

const COPIED_MS = 1500;

export interface ChatClipboard {
  copyComposer(): Promise<void>;
  openMessageCopyMenu(text: string, key: string): void;
  /** Closes the copy menu and gives the message it was opened for. */
  takeCopyMenu(): { text: string; key: string } | null;
  copyMessageToClipboard(text: string, key: string): Promise<void>;
  /** Clears the marks' timers; the workspace calls it once it goes. */
  dispose(): void;
}

export function chatClipboardOperations(core: ChatCore): ChatClipboard {
  const { view } = core;
  let composerTimer: ReturnType<typeof setTimeout> | null = null;
  let messageTimer: ReturnType<typeof setTimeout> | null = null;

  const written = async (text: string) => {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch {
      return false;
    }
  };

  return {
    async copyComposer() {
      const text = view.composer;
      if (text.trim() === '' || !(await written(text))) return;
      view.composerCopied = true;
      core.rerender();
      core.host.current.onCopyToast('Copied to clipboard');
      if (composerTimer) clearTimeout(composerTimer);
      composerTimer = setTimeout(() => {
        view.composerCopied = false;
        core.rerender();
      }, COPIED_MS);
    },
    openMessageCopyMenu(text, key) {
      if (text.trim() === '') return;
      view.copyMenu = { text, key };
      core.rerender();
    },
    takeCopyMenu() {
      const chosen = view.copyMenu;
      view.copyMenu = null;
      core.rerender();
      return chosen;
    },
    async copyMessageToClipboard(text, key) {
      if (text.trim() === '' || !(await written(text))) return;
      view.copiedMessageKey = key;
      core.rerender();
      core.host.current.onCopyToast('Copied to clipboard');
      if (messageTimer) clearTimeout(messageTimer);
      messageTimer = setTimeout(() => {
        view.copiedMessageKey = null;
        core.rerender();
      }, COPIED_MS);
    },
    dispose() {
      if (composerTimer) clearTimeout(composerTimer);
      if (messageTimer) clearTimeout(messageTimer);
    },
  };
}

export function useChatClipboard(core: ChatCore): ChatClipboard {
  const [operations] = useState(() => chatClipboardOperations(core));
  useEffect(() => () => operations.dispose(), [operations]);
  return operations;
}
