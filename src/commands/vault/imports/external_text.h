#pragma once
// Reading one outside text file whole, for the classified-save dialog to turn into a note.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace qs {

// Outside files larger than this are refused by every import that reads them.
inline constexpr std::uintmax_t kImportSizeLimit = 2'097'152;
inline constexpr int kImportSizeLimitMegabytes = 2;

// The longest body a note may have, counted as the editor counts its text (UTF-16 code units).
// The editor refuses to save more, so no import may bring a longer one in: it could be opened
// and edited but never saved.
inline constexpr std::size_t kMaxNoteBodyUnits = 500'000;

// The body's length as the editor counts it: the text after the front-matter block and the one
// line break the editor leaves out, in UTF-16 code units. `note` must be valid UTF-8.
std::size_t note_body_length(std::string_view note);

// "{what} exceeds the 500,000 character limit of a note." when the note's body is too long.
std::optional<std::string> note_length_problem(std::string_view note, std::string_view what);

Result<std::string> read_external_text_utf8(const std::string& absolute_path, std::string_view extension,
                                            std::string_view kind);

Result<std::string> read_external_markdown_utf8(const std::string& absolute_path);
Result<std::string> read_external_plain_text_utf8(const std::string& absolute_path);

}  // namespace qs
