#pragma once
// The commands that classify notes and change their details.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/vault/notes/saved_note.h"
#include "support/json.h"
#include "support/result.h"

namespace qs {

// The end of the refusal of a classified save whose file name is taken:
// "A file named \"{name}" then this.
inline constexpr std::string_view kClassifiedNameTakenEnd =
    "\" already exists in that folder. Choose another file name.";

Result<Unit> patch_vault_markdown_title(const std::string& vault_root, const std::string& relative_path,
                                        const std::string& full_content, const std::string& new_title);
Result<Unit> set_vault_markdown_searchable(const std::string& vault_root, const std::string& relative_path,
                                           bool searchable);
// The front matter's keys are written in ascending byte order, or with `keep_key_order` in the
// order `front_matter_json` gives them, the keys the save adds after those.
Result<SavedNote> save_classified_vault_markdown(const std::string& vault_root, const std::string& parent_relative,
                                                 const std::string& file_stem, const std::string& body,
                                                 const std::string& front_matter_json,
                                                 const std::optional<bool>& keep_key_order);
Result<SavedNote> apply_vault_note_details(const std::string& vault_root, const std::string& relative_path,
                                           const std::string& full_content, const std::string& front_matter_json);

}  // namespace qs
