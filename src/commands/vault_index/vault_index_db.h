#pragma once
// The vault's index database, `.corvan/index.sqlite` under the canonical vault root: opening it
// and bringing its schema and seed rows up to date. Every command that needs it calls
// `open_vault_index` and then `migrate_vault_index` (or `open_migrated_vault_index`), runs its
// own statements and lets the connection close before it replies.
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/vault_files/vault_paths.h"
#include "support/result.h"
#include "support/sqlite_db.h"
#include "support/test_seams.h"

namespace qs {

inline constexpr const char* kVaultIndexFile = "index.sqlite";

// A connection for one call's few statements, or for a pass over the whole vault in one
// transaction, whose many page writes go through the write-coalescing file layer.
enum class IndexConnection { Ordinary, WholeVault };

// Creates `.corvan` under the resolved root when missing, opens the file with a busy timeout
// of 5000 ms and switches foreign keys on. Fails with "Could not create .corvan folder: {}",
// "Could not open vault index database: {}" or "Could not configure SQLite pragmas: {}"; the
// caller has resolved the root already, with its "That folder is not accessible: {}".
Result<sqlite::Database> open_vault_index(const VaultRoot& root, IndexConnection use = IndexConnection::Ordinary);

// Creates what is missing of the schema, appends the columns that older files lack and seeds
// every empty catalogue table. Safe to run any number of times, also from two connections at once.
Status migrate_vault_index(sqlite::Database& db);

// Both of the above, in order; a migration that had to write and met another connection's
// write lock past the busy timeout fails with the busy text below.
Result<sqlite::Database> open_migrated_vault_index(const VaultRoot& root,
                                                   IndexConnection use = IndexConnection::Ordinary);

// The first step of a command that needs nothing of its vault but the index: the root resolved
// ("That folder is not accessible: {}"), then the index opened and migrated on it.
Result<sqlite::Database> resolve_and_open_vault_index(const std::string& vault_root);

// What a write says when it waited the whole busy timeout for another connection, most often
// another window or program rebuilding the same vault's index.
inline constexpr const char* kVaultIndexBusyText =
    "The vault index is busy: another window or program is updating it. Try again in a moment.";

// Whether a database message is SQLite's own for a lock held elsewhere past the busy timeout.
bool is_index_busy(std::string_view message);
// The status with such a message replaced by the busy text.
Status busy_said_plainly(Status status);

#ifdef QS_TESTING
namespace test_seams {
// How many connections open_vault_index has opened.
extern Count vault_index_opens;
}  // namespace test_seams
#endif

}  // namespace qs
