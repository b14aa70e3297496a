#pragma once
// The field readers of argument and record decoding over a parsed tree, for the channel and the
// records' shared decoder; their fault texts are the strict reader's (support/strict_json.h).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "support/result.h"
#include "support/strict_json.h"

namespace qs {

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

// One field of a record, for the decoder every record argument shares (lib/command_binding.h)
// and the writer of record replies (lib/record_shape.h). A member of a type std::optional<T>
// reads absent and null as no value and is written null when it holds none; any other is
// required, unless it is read `OrDefault`, when an absent key leaves it as the record's default
// (null is still a wrong type).
enum class FieldPresence {
    Required,
    OrDefault,
    // An optional member that holds nothing is left out of a reply instead of written null.
    OmittedWhenNone,
};
template <class R, class T>
struct RecordMember {
    using value_type = T;
    std::string_view key;
    T R::*member;
    FieldPresence presence = FieldPresence::Required;
};
template <class R, class T>
constexpr RecordMember<R, T> record_field(std::string_view key, T R::*m) {
    return {key, m, FieldPresence::Required};
}
template <class R, class T>
constexpr RecordMember<R, T> record_field_or_default(std::string_view key, T R::*m) {
    return {key, m, FieldPresence::OrDefault};
}
template <class R, class T>
constexpr RecordMember<R, std::optional<T>> record_field_or_omitted(std::string_view key, std::optional<T> R::*m) {
    return {key, m, FieldPresence::OmittedWhenNone};
}

// Element readers, also used by the channel for its argument kinds.
Result<std::string> read_text(const Json& value);
Result<bool> read_flag(const Json& value);
Result<std::uint32_t> read_count(const Json& value);
Result<std::vector<std::string>> read_text_list(const Json& value);

}  // namespace qs
