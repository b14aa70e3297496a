// Which chat a send goes to: the chat the user chose, once it is ready, or one made for the send.
import { moveToFront, type ChatSettings } from '../core/chatSessionModel';
import { failureText, noop } from '../core/chatWorkspaceView';
import { gatewayProviderId } from '../gateway/gatewayClient';
import type { ChatCore } from '../core/useChatCore';

/**
 * A send made while a new chat is being made, or while a chosen chat is being read, belongs to
 * that chat, which the user already chose: it waits for it, the text staying in the composer,
 * and never reaches the chat just left. Should the new chat fail, no chat is current and the
 * send makes one; should the chosen chat fail to open, nothing is sent and the text stays.
 * False when the send is to be dropped.
 */
export async function waitForChosenChat(core: ChatCore): Promise<boolean> {
  if (!core.view.between && !core.view.opening) return true;
  if (core.runs.sendWaitsForNewChat) return false;
  core.runs.sendWaitsForNewChat = true;
  try {
    for (;;) {
      const { between, opening } = core.view;
      if (between) {
        await core.runs.newChatRun?.catch(noop);
        if (core.view.between) return false;
      } else if (opening) {
        const { id, done } = opening;
        await done;
        const after = core.view;
        if (after.activeId !== id && !after.opening && !after.between) return false;
      } else return true;
    }
  } finally {
    core.runs.sendWaitsForNewChat = false;
  }
}

/** The active chat, or a chat made for this send; null when making it failed. */
export async function chatForSend(core: ChatCore, settings: ChatSettings, text: string): Promise<string | null> {
  const active = core.view.activeId;
  if (active) {
    core.saveSessionSettings(active, settings);
    return active;
  }
  core.runs.sendCreatedSession = true;
  let id: string;
  try {
    id = await core.store.createSession({
      providerId: gatewayProviderId,
      model: settings.mode,
      titlePreview: null,
      settings: { ...settings, composerDraft: '' },
    });
    await core.store.registerTab(id, gatewayProviderId);
  } catch (failure) {
    core.update({ errorLine: failureText(failure) });
    core.setComposerByWorkspace(text);
    return null;
  }
  core.update((latest) => ({ tabs: moveToFront(latest.tabs, id), activeId: id }));
  return id;
}
