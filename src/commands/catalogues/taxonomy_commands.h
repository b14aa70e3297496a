#pragma once
// The category catalogue's commands.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/catalogues/taxonomy_records.h"
#include "support/result.h"

namespace qs {

Result<std::vector<VaultTaxonomyCategory>> list_vault_taxonomy(const std::string& vault_root);
Result<Unit> replace_vault_taxonomy(const std::string& vault_root, const std::string& payload_json);
Result<Unit> append_vault_category_tags(const std::string& vault_root, const std::string& category_label,
                                        const std::string& tags_json);
Result<std::int64_t> insert_vault_taxonomy_category(const std::string& vault_root, const std::string& label,
                                                    const std::optional<std::string>& role_prompt,
                                                    const std::string& tags_json);

}  // namespace qs
