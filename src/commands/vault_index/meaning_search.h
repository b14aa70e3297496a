#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/vault_index/search_ranking.h"
#include "support/result.h"
#include "support/sqlite_db.h"
#include "support/test_seams.h"

namespace qs {

Result<std::vector<VaultSearchHit>> search_vault_by_embedding(const std::string& vault_root,
                                                              const std::string& query_embedding_json,
                                                              const std::optional<std::uint32_t>& limit);

// The query as the search takes it: kEmbeddingLength finite numbers ("Invalid query embedding
// JSON: {}", "Query embedding must have length {} (got {}).", "Query embedding values must be
// finite.").
Result<std::vector<double>> read_query_embedding(const std::string& query_embedding_json);

// The time the recency boost measures from, in Unix seconds.
std::int64_t search_clock_seconds();

// Every row read afresh from the index and scored, best first: the search of a vault past the
// snapshot's cap.
Result<std::vector<VaultSearchHit>> stream_meaning_hits(sqlite::Database& db, const std::vector<double>& query,
                                                        std::int64_t now);

#ifdef QS_TESTING
namespace test_seams {
// Fixes the time the recency boost measures from (Unix seconds); 0 for the system clock.
extern std::atomic<std::int64_t> search_clock;
}  // namespace test_seams
#endif

}  // namespace qs
