#pragma once
// Commands on single notes and files: read, write, create, images as data URLs, and whether a
// saved vault folder is still there.
#include <cstddef>
#include <string>
#include <string_view>

#include "support/result.h"

namespace qs {

Result<std::string> read_vault_markdown_file(const std::string& vault_root, const std::string& relative_path);
Result<bool> vault_root_is_accessible(const std::string& vault_root);
// Images past the limit are refused unread: their data address would be a third larger again,
// and a sparse or endless file could claim any size.
inline constexpr std::size_t kImageSizeLimit = 32u << 20;
inline constexpr std::string_view kImageTooLargeText = "Image too large to preview (over 32 MiB): ";
Result<std::string> read_vault_image_data_url(const std::string& vault_root, const std::string& relative_path);
Result<Unit> write_vault_markdown_file(const std::string& vault_root, const std::string& relative_path,
                                       const std::string& content);
Result<std::string> create_vault_markdown_file(const std::string& vault_root, const std::string& parent_relative,
                                               const std::string& name);

// The content of a note made by "new note".
inline constexpr std::string_view kNewNoteText = "# New note\n\n";

}  // namespace qs
