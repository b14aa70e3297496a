#pragma once
// The per-note embedding store in the vault index.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/result.h"

namespace qs {

Status set_vault_document_embedding(const std::string& vault_root, const std::string& relative_path,
                                    const std::string& embedding_json);
Result<bool> vault_document_has_embedding(const std::string& vault_root, const std::string& relative_path);
Result<std::vector<std::string>> list_vault_paths_missing_embeddings(const std::string& vault_root,
                                                                     const std::optional<std::uint32_t>& limit);

}  // namespace qs
