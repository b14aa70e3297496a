#pragma once
// Whole-vault operations that bring the `documents` rows back in line with the note files.
#include <cstdint>
#include <functional>
#include <string>

#include "commands/vault_files/vault_paths.h"
#include "support/result.h"
#include "support/test_seams.h"

namespace qs {

// Indexes every note again and removes the rows of notes no longer there, keeping the stored
// embedding of every note whose text is unchanged; returns how many notes were indexed.
Result<std::uint32_t> rebuild_vault_search_index(const std::string& vault_root);
// The same on a root its caller has resolved.
Result<std::uint32_t> rebuild_vault_search_index_at(const VaultRoot& root);

// Refreshes search text, hash and metadata of every note, keeping stored embeddings, and
// indexes notes that have no row yet; returns how many notes were handled.
Result<std::uint32_t> backfill_vault_search_body_text(const std::string& vault_root);

#ifdef QS_TESTING
namespace test_seams {
// Runs once a rebuild or backfill holds the write lock and has walked the vault, before it reads
// the first note.
extern Hook<> rebuild_walked;
// Runs once every row is written, just before the transaction commits.
extern Hook<> rebuild_written;
}  // namespace test_seams
#endif

}  // namespace qs
