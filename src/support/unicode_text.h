#pragma once
// Unicode text rules shared by every feature: white space, lower-casing, counting scalars,
// and telling valid UTF-8 from bytes that are not.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

// Removes every leading and trailing character with the Unicode White_Space property.
// Invalid UTF-8 is never trimmed away: trimming stops at the first byte that does not decode.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_leading_white_space(std::string_view text);
std::string_view trim_trailing_white_space(std::string_view text);

// The pieces between runs of White_Space characters, empty pieces left out.
std::vector<std::string_view> split_white_space(std::string_view text);

// Full Unicode lower-casing (one character may become several), independent of the locale.
std::string lower_case(std::string_view text);

// ASCII-only lower-casing, for comparisons that the rules define on ASCII letters alone.
std::string ascii_lower(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);

bool is_valid_utf8(std::string_view bytes);

// Decodes bytes as UTF-8, putting U+FFFD in place of each maximal invalid sequence.
std::string utf8_lossy(std::string_view bytes);

// The bytes with each one that is not part of valid UTF-8 written as "\xNN" (upper-case hex),
// so that a message can quote text that is not UTF-8 and still be text.
std::string escape_invalid_utf8(std::string_view bytes);

// The longest prefix holding at most `max_scalars` Unicode scalar values of valid UTF-8 text.
std::string_view utf8_prefix(std::string_view text, std::size_t max_scalars);

}  // namespace qs
