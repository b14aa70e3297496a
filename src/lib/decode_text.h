#pragma once
// The reason texts of argument and record decoding, shared by the channel and by the record
// decoders that features write for their own records.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace qs {

// "null", "boolean `true`", "integer `5`", "floating point `2.5`", "string \"x\"", "sequence", "map".
std::string describe_unexpected(const Json& value);
std::string invalid_type(const Json& got, std::string_view expected);
std::string invalid_value(const Json& got, std::string_view expected);
std::string missing_field(std::string_view key);

// Field readers for record decoders. A failure's message is the reason text alone.
// Required fields fail when absent or null; optional ones read absent and null as no value.
const Json* find_field(const Json& object, std::string_view key);
Result<std::string> field_text(const Json& object, std::string_view key);
Result<std::optional<std::string>> field_opt_text(const Json& object, std::string_view key);
Result<bool> field_flag(const Json& object, std::string_view key);
Result<std::optional<bool>> field_opt_flag(const Json& object, std::string_view key);
Result<std::vector<std::string>> field_text_list(const Json& object, std::string_view key);
Result<std::optional<std::vector<std::string>>> field_opt_text_list(const Json& object, std::string_view key);
// Fields with a default: an absent key reads as the default, while null is a wrong type.
Result<std::string> field_text_or(const Json& object, std::string_view key, std::string_view fallback);
Result<bool> field_flag_or(const Json& object, std::string_view key, bool fallback);
Result<std::vector<std::string>> field_text_list_or_empty(const Json& object, std::string_view key);

// Element readers, also used by the channel for its argument kinds.
Result<std::string> read_text(const Json& value);
Result<bool> read_flag(const Json& value);
Result<std::uint32_t> read_count(const Json& value);
Result<std::vector<std::string>> read_text_list(const Json& value);

}  // namespace qs
