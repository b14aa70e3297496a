#pragma once
// Reading one outside text file whole, for the classified-save dialog to turn into a note.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/result.h"

namespace qs {

// Outside files larger than this are refused by every import that reads them.
inline constexpr std::uintmax_t kImportSizeLimit = 2'097'152;
inline constexpr int kImportSizeLimitMegabytes = 2;

Result<std::string> read_external_text_utf8(const std::string& absolute_path, std::string_view extension,
                                            std::string_view kind);

Result<std::string> read_external_markdown_utf8(const std::string& absolute_path);
Result<std::string> read_external_plain_text_utf8(const std::string& absolute_path);

}  // namespace qs
