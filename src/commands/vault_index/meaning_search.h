#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/vault_index/search_ranking.h"
#include "support/result.h"

namespace qs {

// Fixes the time the recency boost measures from (Unix seconds); none for the system clock.
void set_search_clock_for_tests(std::optional<std::int64_t> now_seconds);

Result<std::vector<VaultSearchHit>> search_vault_by_embedding(const std::string& vault_root,
                                                              const std::string& query_embedding_json,
                                                              const std::optional<std::uint32_t>& limit);

// The same search reading every row afresh, never from the in-memory snapshot: the reference the
// tests and benchmarks hold the fast path to.
Result<std::vector<VaultSearchHit>> search_vault_by_embedding_streaming(const std::string& vault_root,
                                                                        const std::string& query_embedding_json,
                                                                        const std::optional<std::uint32_t>& limit);

}  // namespace qs
