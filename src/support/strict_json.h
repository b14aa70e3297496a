#pragma once
// A strict, streaming reader for the JSON texts that commands receive as payloads (catalogue
// lists, patches, tag lists, embeddings, front matter). It reads straight into the caller's
// records instead of building a tree first, so every fault can say which key or which kind of
// value was wrong and where: "missing field `label` at line 1 column 30".
//
// Strictness the payload formats rely on: key names match exactly, a key given twice in one
// object is a fault, null is a value of its own kind (never "absent"), and only white space may
// follow the value.
//
// Why a reader of our own beside nlohmann-json: nlohmann's parser (3.11, Debian 12's) gives a
// position only with a syntax error, none with the values its events report, and keeps the last
// of a repeated key, so neither the places in these faults nor the refusal of a repeated key can
// be had from it. What has already been parsed into a tree (the channel's arguments, stored
// records) is read by the field readers in lib/decode_text.h with this reader's wording.
//
// Positions follow one rule: a fault found while reading points at the last byte consumed (the
// end of a mistyped scalar, the closing brace of an object that misses a field, the end of a
// repeated key); a fault found by looking ahead points at the byte looked at. Lines start at 1;
// columns count bytes from 1, and 0 means "before the first byte of the line".
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace qs {

// The wording of a fault in a JSON argument, one for both readers of them: this streaming one
// and the channel's field readers over a parsed tree (lib/decode_text.h).
// "null", "boolean `true`", "integer `5`", "floating point `2.5`", "string \"x\"", "sequence", "map".
std::string describe_unexpected(const Json& value);
std::string invalid_type(const Json& got, std::string_view expected);
std::string invalid_value(const Json& got, std::string_view expected);
std::string missing_field(std::string_view key);

// One key of a record: the exact key text and whether the record needs it.
struct RecordField {
    std::string_view key;
    bool required = false;
};

class StrictJsonReader {
public:
    explicit StrictJsonReader(std::string_view text) : m_text(text) {}

    // Scalars. A value of another kind (null included) is "invalid type: <what was found>,
    // expected <expected>".
    Result<std::string> read_string(std::string_view expected = "a string");
    Result<bool> read_bool();
    // null reads as no value; any other non-boolean is a fault.
    Result<std::optional<bool>> read_optional_bool();
    // Any JSON number, as the nearest double.
    Result<double> read_f64();
    Result<std::int64_t> read_i64();

    // An array: `element` is called once per element with the reader placed on it and must
    // consume exactly that element.
    Status read_array(std::string_view expected, const std::function<Status()>& element);
    Result<std::vector<std::string>> read_string_list();

    // An object read as a record. `on_field` is called with the index in `fields` of each known
    // key, the reader placed on its value; unknown keys have their values checked and skipped.
    // After the closing brace the first missing required field (in `fields` order) is a fault.
    // `expected` names the record for type faults, for example "struct ReplacePayload".
    Status read_record(std::string_view expected, std::span<const RecordField> fields,
                       const std::function<Status(std::size_t)>& on_field);

    // Any value, kept as a Json tree (objects in key order, duplicate keys refused).
    Result<Json> read_value();
    Status skip_value();

    // Succeeds when nothing but white space is left.
    Status finish();

private:
    struct Number;

    std::optional<char> peek_past_white_space();
    bool at_end() const { return m_index >= m_text.size(); }

    CommandError fault_at_last(std::string_view what) const;
    CommandError fault_at_peek(std::string_view what) const;
    CommandError fault_at(std::size_t index, std::string_view what) const;
    // What the next value is, for an "invalid type" fault; reads scalars to their end.
    CommandError invalid_type_here(std::string_view expected);

    Status expect_ident(std::string_view rest);
    Result<std::string> parse_string_body();
    Status parse_hex_escape(std::uint32_t& unit);
    Result<Number> parse_number();
    Status enter_nested();
    Status read_items(char close, std::string_view inside, const std::function<Status()>& item);
    Status read_object_keys(const std::function<Status(const std::string& key)>& on_key);
    Status parse_colon();
    Status walk_value(Json* out);

    std::string_view m_text;
    std::size_t m_index = 0;
    int m_remaining_depth = 128;
};

// Reads one whole text with `read`, then requires that only white space follows.
template <class F>
auto read_strict_json(std::string_view text, F&& read) -> decltype(read(std::declval<StrictJsonReader&>())) {
    StrictJsonReader reader(text);
    auto value = read(reader);
    if (!value.ok()) return value;
    QS_CHECK(reader.finish());
    return value;
}

// Whole texts of common shapes, white space around the value allowed.
Result<std::vector<std::string>> parse_strict_string_list(std::string_view text);
// One array of numbers, each as the nearest double (an embedding, for example).
Result<std::vector<double>> parse_strict_number_list(std::string_view text);
// Any one value as a tree, duplicate keys refused at every depth.
Result<Json> parse_strict_json_value(std::string_view text);

}  // namespace qs
