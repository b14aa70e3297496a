#pragma once
// Whole notes are read only from regular files and only up to the size a note may have, so a
// device node or a huge (even sparse) file in the vault is refused instead of read until memory
// runs out.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.h"

namespace qs {

inline constexpr std::size_t kNoteSizeLimit = std::size_t{64} * 1024 * 1024;
inline constexpr int kNoteSizeLimitMegabytes = 64;

// The text of the note at `path`, a resolved path below the canonical vault root. The file is
// opened without following a link anywhere below the root, so a note swapped for a link after
// its path was checked is refused instead of read through. "Not a file." for anything but a
// regular file, the size message for a note past the limit, the system's text otherwise.
Result<std::string> read_note_file(const std::filesystem::path& canonical_root, const std::filesystem::path& path);

// Content past the limit is refused before anything is written, since it could not be read back.
Status check_note_size(std::string_view content);

}  // namespace qs
