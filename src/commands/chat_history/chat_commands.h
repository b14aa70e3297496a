#pragma once
// The bodies of the chat-store commands. Each opens its own connection to the chat database
// and closes it before it returns.
#include <string>
#include <vector>

#include "commands/chat_history/chat_records.h"
#include "lib/app_handle.h"
#include "support/result.h"

namespace qs::chat {

Result<ChatHistoryWorkspace> chat_history_get_workspace(const AppHandle& app);
Result<Unit> chat_history_set_workspace(const AppHandle& app, const ChatHistoryWorkspaceIn& payload);
Result<Unit> chat_history_register_tab(const AppHandle& app, const std::string& session_id,
                                       const std::string& provider_id);

Result<std::vector<ChatHistorySessionSummary>> chat_history_list_open_sessions(const AppHandle& app,
                                                                               const std::string& provider_id);
Result<std::string> chat_history_create_session(const AppHandle& app, const ChatHistoryCreateSessionIn& input);
Result<ChatHistorySessionDetail> chat_history_get_session(const AppHandle& app, const std::string& session_id);
Result<Unit> chat_history_replace_messages(const AppHandle& app, const std::string& session_id,
                                           const std::vector<ChatHistoryMessageRow>& messages);

Result<Unit> chat_history_set_session_status(const AppHandle& app, const std::string& session_id,
                                             const std::string& status);
Result<Unit> chat_history_update_session_meta(const AppHandle& app, const std::string& session_id,
                                              const ChatHistoryUpdateSessionIn& patch);
Result<Unit> chat_history_set_composer_draft(const AppHandle& app, const std::string& session_id,
                                             const std::string& draft);
Result<ChatHistorySessionSettings> chat_history_get_session_settings(const AppHandle& app,
                                                                     const std::string& session_id);
Result<Unit> chat_history_update_session_settings(const AppHandle& app, const std::string& session_id,
                                                  const ChatHistoryUpdateSessionSettingsIn& patch);
Result<Unit> chat_history_replace_session_context_paths(const AppHandle& app, const std::string& session_id,
                                                        const std::vector<std::string>& paths);

}  // namespace qs::chat
