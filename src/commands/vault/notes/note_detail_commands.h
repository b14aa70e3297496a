#pragma once
// The commands that classify notes and change their details.
#include <string>
#include <vector>

#include "commands/vault/notes/saved_note.h"
#include "support/json.h"
#include "support/result.h"

namespace qs {

Result<Unit> patch_vault_markdown_title(const std::string& vault_root, const std::string& relative_path,
                                        const std::string& full_content, const std::string& new_title);
Result<Unit> set_vault_markdown_searchable(const std::string& vault_root, const std::string& relative_path,
                                           bool searchable);
Result<SavedNote> save_classified_vault_markdown(const std::string& vault_root, const std::string& parent_relative,
                                                 const std::string& file_stem, const std::string& body,
                                                 const std::string& front_matter_json);
Result<SavedNote> apply_vault_note_details(const std::string& vault_root, const std::string& relative_path,
                                           const std::string& full_content, const std::string& front_matter_json);

}  // namespace qs
