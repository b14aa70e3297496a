#pragma once
// Replaces a file's whole content at once: readers see the old file or the new one, never a
// half-written one, and a link at the path is replaced rather than followed.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "support/result.h"

namespace qs {

// The system's text for an errno value, as "No such file or directory (os error 2)".
std::string os_error_text(int err);

// Keep: an existing regular file's own mode stays; Replace: `mode` less the umask; Exact: `mode`
// as given, whatever the umask.
enum class ExistingMode { Keep, Replace, Exact };

// Writes `bytes` to a new file beside `path`, syncs it and renames it over `path`, then syncs
// the folder. The new file's mode follows `existing`.
Status replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, mode_t mode,
                    ExistingMode existing = ExistingMode::Keep);

}  // namespace qs
