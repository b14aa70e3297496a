#pragma once
// The two vault searches reading every row afresh, never from the in-memory snapshot: the
// reference the tests and the benchmarks hold the snapshot's answers and speed to.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/vault_index/search_ranking.h"
#include "support/result.h"

namespace qs::testing {

Result<std::vector<VaultSearchHit>> search_vault_by_keyword_frequency_streaming(
    const std::string& vault_root, const std::string& query, const std::optional<std::uint32_t>& limit);

Result<std::vector<VaultSearchHit>> search_vault_by_embedding_streaming(const std::string& vault_root,
                                                                        const std::string& query_embedding_json,
                                                                        const std::optional<std::uint32_t>& limit);

}  // namespace qs::testing
