// Closing a chat tab, and asking first when the chat holds something.
import type { ChatCore } from '../core/useChatCore';
import { newChat } from './newChat';
import { switchToTab } from './switchChat';

export async function closeChatTab(core: ChatCore, id: string): Promise<void> {
  if (!core.desktop || core.view.busy) return;
  const { generating: gen } = core;
  const record = core.runtimes.get(id);
  if (gen.isGenerating(id) || record?.status === 'generating') {
    record?.abortController?.abort();
    gen.markGenerating(id, false);
  }
  core.runtimes.delete(id);
  core.closedIds.add(id);
  if (core.view.opening?.id === id) core.leaveActiveChat();
  const before = core.view.tabs;
  const remaining = before.filter((x) => x !== id);
  core.update({ tabs: remaining });
  core.summaries.delete(id);
  const wasActive = core.view.activeId === id;
  if (wasActive) {
    // Nothing of the closed chat is kept or stored by the steps that follow.
    core.update({ activeId: null });
    core.setComposerByWorkspace('');
  }
  // The chat that takes the closed one's place is chosen at once, before the store answers,
  // so what is typed from the click on goes into it.
  const closing = core.store.setSessionStatus(id, 'closed');
  let next: Promise<void> | null = null;
  if (remaining.length === 0) next = newChat(core);
  else if (wasActive) {
    const at = before.indexOf(id);
    next = switchToTab(core, at > 0 ? before[at - 1] : remaining[0], remaining);
  }
  const [closed, then] = await Promise.allSettled([closing, next ?? closing.then(() => core.storeWorkspace())]);
  if (closed.status === 'fulfilled') core.clearDraft(id);
  core.askOpenSessions();
  if (closed.status === 'rejected') throw closed.reason;
  if (then.status === 'rejected') throw then.reason;
}

export async function requestCloseTab(core: ChatCore, id: string): Promise<void> {
  if (!core.desktop || core.view.busy) return;
  const { generating: gen } = core;
  let holds: boolean;
  const view = core.view;
  if (id === view.activeId && !view.opening) {
    holds = (core.runtimes.get(id)?.messages.length ?? 0) > 0 || view.composer.trim() !== '' || gen.isGenerating(id);
  } else if (gen.isGenerating(id)) {
    holds = true;
  } else {
    let detail;
    try {
      detail = await core.store.getSession(id);
    } catch (failure) {
      core.showError(failure);
      return;
    }
    holds =
      detail.messages.some((m) => (m.role === 'user' || m.role === 'assistant') && m.content.trim() !== '') ||
      (detail.composerDraft ?? '').trim() !== '' ||
      (core.draftCache.get(id) ?? '').trim() !== '';
  }
  if (!holds) {
    await closeChatTab(core, id).catch(core.showError);
    return;
  }
  core.update({ closeTarget: id });
}
