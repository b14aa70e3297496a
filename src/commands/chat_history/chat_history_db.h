#pragma once
// Opening the per-user chat database: where it lives, how each connection is set up, and the
// upgrade of older files to the current schema.
#include <filesystem>

#include "lib/app_handle.h"
#include "support/sqlite_db.h"

namespace qs::chat {

inline constexpr const char* kChatDbFileName = "chat_history.sqlite";

// A connection to chat_history.sqlite in the application data folder at schema version 3 or
// more, with foreign keys enforced and a busy timeout of 5000 ms. The caller closes it.
Result<sqlite::Database> open_chat_history_db(const AppHandle& app);

}  // namespace qs::chat
