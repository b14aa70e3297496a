#pragma once
// Commands on single notes and files: read, write, create, images as data URLs, and whether a
// saved vault folder is still there.
#include <string>

#include "support/result.h"

namespace qs {

Result<std::string> read_vault_markdown_file(const std::string& vault_root, const std::string& relative_path);
Result<bool> vault_root_is_accessible(const std::string& vault_root);
Result<std::string> read_vault_image_data_url(const std::string& vault_root, const std::string& relative_path);
Result<Unit> write_vault_markdown_file(const std::string& vault_root, const std::string& relative_path,
                                       const std::string& content);
Result<std::string> create_vault_markdown_file(const std::string& vault_root, const std::string& parent_relative,
                                               const std::string& name);

// The content of a note made by "new note".
inline constexpr std::string_view kNewNoteText = "# New note\n\n";

}  // namespace qs
