#pragma once
// Creating a note file that must not exist yet, without ever writing outside the vault.
#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace qs {

// Checks that the file would land inside the vault (the deepest existing ancestor canonical
// and inside), creates the missing folders above it and creates the file exclusively, never
// following a link at its name. Failures are the system's text or "Path escapes the chosen folder.".
Status write_new_note_file(const std::filesystem::path& file, const std::filesystem::path& canonical_root,
                           std::string_view text);

}  // namespace qs
