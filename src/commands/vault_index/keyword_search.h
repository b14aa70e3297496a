#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/search_ranking.h"
#include "support/result.h"
#include "support/sqlite_db.h"

namespace qs {

// The query's terms: trimmed, lower-cased, split at runs of white space.
std::vector<std::string> keyword_terms(std::string_view query);

Result<std::vector<VaultSearchHit>> search_vault_by_keyword_frequency(const std::string& vault_root,
                                                                      const std::string& query,
                                                                      const std::optional<std::uint32_t>& limit);

// Every row read afresh from the index and scored for `terms` (keyword_terms), the best
// `limit`: the search of a vault past the snapshot's cap.
Result<std::vector<VaultSearchHit>> stream_keyword_hits(sqlite::Database& db, const VaultRoot& root,
                                                        const std::vector<std::string>& terms,
                                                        const std::optional<std::uint32_t>& limit);

}  // namespace qs
