#pragma once
// libfyaml 0.7.12 (Debian 12) decodes a run of escaped quotes in a single-quoted scalar wrongly
// ('a''''b' reads as a''' instead of a''b), on one line or over several. Single-quoted scalars
// are decoded here from the source text instead. This can go once the library reads 'a''''b'
// as a''b.
// The same version gives a block scalar without content that ends the input ("k: |+" and a
// line break) as one NUL character instead of the empty text.
// Its fy_token_get_text formats a quoted scalar into a buffer of the length it counted first;
// a scalar with more escaped quotes than the iterator's first chunk list holds decodes past that
// length, and the library then gives up without freeing the grown chunk list, leaving the text
// part filled. Scalar values are read through the token iterator, which frees it in every case.
// That can go once the library finishes its iterator on that path (later releases do).
#include <optional>
#include <string>
#include <string_view>

struct fy_token;

namespace qs {

// The text of a scalar token as the library decodes it; no value when the library fails.
std::optional<std::string> scalar_token_text(fy_token* token);

// The text of a single-quoted scalar token, its lines folded; no value when its source is not
// where the token says.
std::optional<std::string> single_quoted_text(fy_token* token, std::string_view source);

// Whether the library's text of a block scalar is that stand-in NUL: a NUL cannot be written
// in a block scalar, so it never is the real content.
bool is_empty_block_stand_in(std::string_view value);

}  // namespace qs
