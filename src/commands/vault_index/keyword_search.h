#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/vault_index/search_ranking.h"
#include "support/result.h"

namespace qs {

// The query's terms: trimmed, lower-cased, split at runs of white space.
std::vector<std::string> keyword_terms(std::string_view query);

Result<std::vector<VaultSearchHit>> search_vault_by_keyword_frequency(const std::string& vault_root,
                                                                      const std::string& query,
                                                                      const std::optional<std::uint32_t>& limit);

// The same search reading every row afresh, never from the in-memory snapshot: the reference the
// tests and benchmarks hold the fast path to.
Result<std::vector<VaultSearchHit>> search_vault_by_keyword_frequency_streaming(
    const std::string& vault_root, const std::string& query, const std::optional<std::uint32_t>& limit);

}  // namespace qs
