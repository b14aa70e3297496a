#pragma once
// libfyaml 0.7.12 (Debian 12) decodes a run of escaped quotes in a single-quoted scalar wrongly
// ('a''''b' reads as a''' instead of a''b). Single-line single-quoted scalars are decoded here
// from the source text instead. This can go once the library reads 'a''''b' as a''b.
#include <optional>
#include <string>
#include <string_view>

struct fy_token;

namespace qs {

// The text of a single-quoted scalar token that stands on one line; no value otherwise.
std::optional<std::string> single_line_single_quoted_text(fy_token* token, std::string_view source);

}  // namespace qs
