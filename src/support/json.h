#pragma once
// One JSON value type for the whole back end: objects keep their keys in insertion order,
// which is how replies keep record fields in declaration order.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace qs {

using Json = nlohmann::ordered_json;

// Writes JSON text compactly. Doubles use the shortest text that reads back as the same value
// ("1.0" for integral ones); NaN and infinities are written null.
std::string json_text(const Json& value);

// Appends the JSON string literal of `text` (quotes, backslash and control characters escaped,
// each invalid UTF-8 sequence replaced by U+FFFD).
void append_json_string(std::string& out, std::string_view text);

// Shortest round-trip text of a finite double, with ".0" added when it would read as an integer.
std::string shortest_double_text(double value);

}  // namespace qs
