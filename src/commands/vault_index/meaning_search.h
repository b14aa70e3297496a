#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/vault_index/search_ranking.h"
#include "support/result.h"

namespace qs {

Result<std::vector<VaultSearchHit>> search_vault_by_embedding(const std::string& vault_root,
                                                              const std::string& query_embedding_json,
                                                              const std::optional<std::uint32_t>& limit);

}  // namespace qs
