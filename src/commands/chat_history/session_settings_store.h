#pragma once
// Reading a session's settings and replacing its context paths, shared by the session commands
// and the settings commands. Neither begins a transaction: they run inside the caller's.
#include <string>
#include <vector>

#include "commands/chat_history/chat_records.h"
#include "support/sqlite_db.h"

namespace qs::chat {

Result<ChatHistorySessionSettings> read_session_settings(sqlite::Database& db, const std::string& session_id);

// Replaces the session's paths by the list, each at its 0-based position. A repeated path or
// an unknown session fails on the table's keys, and the caller's rollback undoes the rest.
Status write_session_context_paths(sqlite::Database& db, const std::string& session_id,
                                   const std::vector<std::string>& paths);

}  // namespace qs::chat
