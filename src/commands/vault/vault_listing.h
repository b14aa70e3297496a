#pragma once
// The whole vault as one flat list of folders and notes, with the few front-matter facts the
// file tree shows.
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace qs {

struct VaultEntry {
    std::string entry_type;  // "directory" or "markdown"
    std::string relative_path;
    std::string name;
    std::optional<std::string> markdown_doc_type;
    std::optional<std::string> markdown_status;
    std::optional<bool> markdown_searchable;  // only ever false
};
void to_json(Json& j, const VaultEntry& e);

Result<std::vector<VaultEntry>> list_vault_entries(const std::string& vault_root);

}  // namespace qs
