// One call per chat-store command, with exactly the store's argument keys; replies and failure
// messages pass through unchanged.
// The records are the chat store's own, generated from its field lists.
import { callCommand } from '../../shell/callCommand';
import type {
  ChatHistoryCreateSessionIn,
  ChatHistoryMessageRow,
  ChatHistorySessionDetail,
  ChatHistorySessionSummary,
  ChatHistoryUpdateSessionIn,
  ChatHistoryUpdateSessionSettingsIn,
  ChatHistoryWorkspace,
  ChatHistoryWorkspaceIn,
} from '../../shell/commands';

export type {
  ChatHistoryCreateSessionIn,
  ChatHistoryMessageRow,
  ChatHistorySessionDetail,
  ChatHistorySessionSettings,
  ChatHistorySessionSettingsIn,
  ChatHistorySessionSummary,
  ChatHistoryWorkspace,
} from '../../shell/commands';

export const chatHistoryClient = {
  getWorkspace: () => callCommand<'chat_history_get_workspace', ChatHistoryWorkspace>('chat_history_get_workspace', {}),
  setWorkspace: (payload: ChatHistoryWorkspaceIn) => callCommand('chat_history_set_workspace', { payload }),
  registerTab: (sessionId: string, providerId: string) => callCommand('chat_history_register_tab', { sessionId, providerId }),
  listOpenSessions: (providerId: string) =>
    callCommand<'chat_history_list_open_sessions', ChatHistorySessionSummary[]>('chat_history_list_open_sessions', { providerId }),
  createSession: (input: ChatHistoryCreateSessionIn) => callCommand('chat_history_create_session', { input }),
  getSession: (sessionId: string) => callCommand<'chat_history_get_session', ChatHistorySessionDetail>('chat_history_get_session', { sessionId }),
  replaceMessages: (sessionId: string, messages: readonly ChatHistoryMessageRow[]) => callCommand('chat_history_replace_messages', { sessionId, messages }),
  setSessionStatus: (sessionId: string, status: string) => callCommand('chat_history_set_session_status', { sessionId, status }),
  updateSessionMeta: (sessionId: string, patch: ChatHistoryUpdateSessionIn) => callCommand('chat_history_update_session_meta', { sessionId, patch }),
  setComposerDraft: (sessionId: string, draft: string) => callCommand('chat_history_set_composer_draft', { sessionId, draft }),
  updateSessionSettings: (sessionId: string, patch: ChatHistoryUpdateSessionSettingsIn) =>
    callCommand('chat_history_update_session_settings', { sessionId, patch }),
};

export type ChatHistoryClient = typeof chatHistoryClient;
