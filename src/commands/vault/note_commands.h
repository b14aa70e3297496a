#pragma once
// The note-detail, classified-save and import commands.
#include <string>
#include <vector>

#include "commands/vault/saved_note.h"
#include "support/json.h"
#include "support/result.h"

namespace qs {

Result<Unit> patch_vault_markdown_title(const std::string& vault_root, const std::string& relative_path,
                                        const std::string& full_content, const std::string& new_title);
Result<Unit> set_vault_markdown_searchable(const std::string& vault_root, const std::string& relative_path,
                                           bool searchable);

}  // namespace qs
