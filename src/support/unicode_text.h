#pragma once
// Unicode text rules that must not depend on the user's locale: trimming by the White_Space
// property and the default full lower-case mapping.
#include <string>
#include <string_view>

namespace qs {

// The text without its leading and trailing White_Space characters (U+0009 to U+000D, U+0020,
// U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000); inner
// characters stay. A byte that is not well-formed UTF-8 counts as text, not as white space.
std::string_view trim_white_space(std::string_view text);

// The default, locale-independent full lower-case mapping (a character may become several, as
// U+0130 does), with the Final_Sigma rule for capital sigma.
std::string lower_case_full(std::string_view text);

// The identity under which catalogue labels, stable keys and tags are compared: trimmed, then
// lower-cased. Two texts are the same entry when their keys are equal byte for byte.
std::string normalize_key(std::string_view text);

}  // namespace qs
