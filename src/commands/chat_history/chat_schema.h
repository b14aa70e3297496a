#pragma once
// The chat database's schema and the ladder that brings older files up to it.
#include "support/sqlite_db.h"

namespace qs::chat {

inline constexpr int kChatSchemaVersion = 3;

// Reads PRAGMA user_version and runs the upgrade steps the file needs. Each step and the
// version it stamps commit together, so an interrupted upgrade is simply run again.
Status migrate_chat_history_db(sqlite::Database& db);

}  // namespace qs::chat
