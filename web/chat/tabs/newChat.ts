// Making a new chat: its settings from the new-chat defaults, its session and tab in the chat
// store, and the composer, which belongs to it from the click on.
import { readNewChatDefaults } from '../settings/chatPreferences';
import { moveToFront, normalizeContextPathList, type ChatSettings } from '../core/chatSessionModel';
import { gatewayProviderId } from '../gateway/gatewayClient';
import type { ChatCore } from '../core/useChatCore';

export interface NewChatOptions {
  /** False keeps the notes attached now; by default a new chat starts with none. */
  clearVaultContext?: boolean;
  composerText?: string;
  /** The notes the new chat attaches, in place of those attached now. */
  attach?: { paths: readonly string[]; scores: Record<string, number> };
}

function newChatSettings(core: ChatCore, { clearVaultContext, attach }: NewChatOptions): ChatSettings {
  const defaults = readNewChatDefaults();
  const contextPaths = attach
    ? normalizeContextPathList(attach.paths)
    : clearVaultContext === false
      ? normalizeContextPathList(core.host.current.rankedContextPaths)
      : [];
  return {
    mode: defaults.mode,
    tone: defaults.tone,
    templateStableKey: defaults.templateStableKey,
    webSearchPref: 'auto',
    richReplies: defaults.richReplies,
    renderMarkdown: defaults.renderMarkdown,
    contextPaths,
  };
}

async function makeNewChat(core: ChatCore, options: NewChatOptions): Promise<void> {
  const { clearVaultContext = true, composerText = '', attach } = options;
  try {
    const settings = newChatSettings(core, options);
    const id = await core.store.createSession({
      providerId: gatewayProviderId,
      model: settings.mode,
      titlePreview: null,
      settings: { ...settings, composerDraft: '' },
    });
    await core.store.registerTab(id, gatewayProviderId);
    // What was typed while the chat was being made belongs to it.
    const text = [composerText, core.view.composer].filter((t) => t !== '').join('\n');
    core.runtimes.set(id, {
      messages: [],
      settings,
      composerDraft: text,
      status: 'idle',
      abortController: null,
      webSearchEvent: null,
      gatewayError: null,
    });
    core.update((latest) => ({ tabs: moveToFront([...latest.tabs, id], id), activeId: id, between: false }));
    if (text !== '') core.draftCache.set(id, text);
    core.setComposerByWorkspace(text);
    core.applySessionSettings(settings);
    if (attach) core.syncContextToHost(settings.contextPaths, attach.scores);
    core.clearErrors();
    if (clearVaultContext !== false) core.host.current.onNewChatClearVaultContext();
    await core.storeWorkspace();
    core.askOpenSessions();
  } catch (failure) {
    // No chat is current until the next switch; the chat left keeps its record and draft,
    // and its thread is no longer shown, so a send cannot carry it into another chat.
    if (core.view.between) core.update({ between: false, activeId: null });
    throw failure;
  }
}

export async function newChat(core: ChatCore, options: NewChatOptions = {}): Promise<void> {
  if (!core.desktop || core.view.busy) return;
  core.leaveActiveChat();
  core.update({ between: true });
  // The composer belongs to the new chat from the click on: the text of the chat left is
  // already that chat's draft, and what is typed now goes into the new one.
  core.setComposerByWorkspace('');
  const run = makeNewChat(core, options);
  core.runs.newChatRun = run;
  try {
    await run;
  } finally {
    if (core.runs.newChatRun === run) core.runs.newChatRun = null;
  }
}
