// One call per chat-store command, with exactly the store's argument keys; replies and failure
// messages pass through unchanged.
import { callCommand } from '../../shell/callCommand';

export interface ChatHistorySessionSettings {
  mode: string;
  tone: string;
  templateStableKey: string;
  webSearchPref: string;
  richReplies: boolean;
  renderMarkdown: boolean;
  contextPaths: string[];
  composerDraft?: string;
}

export type ChatHistorySettingsPatch = Partial<Omit<ChatHistorySessionSettings, 'composerDraft'>>;

export interface ChatHistorySessionSummary {
  id: string;
  providerId: string;
  model: string;
  titlePreview: string | null;
  firstUserPreview?: string | null;
  status: string;
  createdAt: number;
  updatedAt: number;
  /** When the newest stored message was first written; null for a chat without messages. */
  lastMessageAt?: number | null;
  tabOrder: number;
}

export interface ChatHistoryMessageRow {
  role: string;
  content: string;
}

export interface ChatHistorySessionDetail {
  session: ChatHistorySessionSummary;
  messages: ChatHistoryMessageRow[];
  composerDraft: string;
  settings: Partial<ChatHistorySessionSettings>;
}

export interface ChatHistoryWorkspace {
  lastActiveSessionId: string | null;
  lastActiveProviderId: string | null;
  tabSessionIds: string[];
}

export interface ChatHistoryCreateSessionIn {
  providerId: string;
  model: string;
  titlePreview: string | null;
  settings: ChatHistorySessionSettings;
}

export interface ChatHistorySessionMetaPatch {
  titlePreview?: string;
  vaultExportRelpath?: string;
}

export const chatHistoryClient = {
  getWorkspace: () => callCommand<'chat_history_get_workspace', ChatHistoryWorkspace>('chat_history_get_workspace', {}),
  setWorkspace: (payload: ChatHistoryWorkspace) => callCommand('chat_history_set_workspace', { payload }),
  registerTab: (sessionId: string, providerId: string) => callCommand('chat_history_register_tab', { sessionId, providerId }),
  listOpenSessions: (providerId: string) =>
    callCommand<'chat_history_list_open_sessions', ChatHistorySessionSummary[]>('chat_history_list_open_sessions', { providerId }),
  createSession: (input: ChatHistoryCreateSessionIn) => callCommand('chat_history_create_session', { input }),
  getSession: (sessionId: string) => callCommand<'chat_history_get_session', ChatHistorySessionDetail>('chat_history_get_session', { sessionId }),
  replaceMessages: (sessionId: string, messages: ChatHistoryMessageRow[]) => callCommand('chat_history_replace_messages', { sessionId, messages }),
  setSessionStatus: (sessionId: string, status: string) => callCommand('chat_history_set_session_status', { sessionId, status }),
  updateSessionMeta: (sessionId: string, patch: ChatHistorySessionMetaPatch) => callCommand('chat_history_update_session_meta', { sessionId, patch }),
  setComposerDraft: (sessionId: string, draft: string) => callCommand('chat_history_set_composer_draft', { sessionId, draft }),
  updateSessionSettings: (sessionId: string, patch: ChatHistorySettingsPatch) => callCommand('chat_history_update_session_settings', { sessionId, patch }),
};

export type ChatHistoryClient = typeof chatHistoryClient;
