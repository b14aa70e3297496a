/*
 * Parses JSON text and, as a separate step, turns a parsed value into a YAML tree by recursion.
 * Scalars and arrays return from inside the switch, while an object leaves it and is built below;
 * the chosen key order is passed down to every nested level.
 */
#include "commands/vault/notes/metadata_json.h"

#include <algorithm>

#include "support/strict_json.h"

namespace qs {

Result<Json> parse_metadata_json(std::string_view text) {
    auto value = parse_strict_json_value(text);
    if (!value.ok()) return fail("Invalid metadata JSON: " + value.error());
    return std::move(value).value();
}

YamlValue json_to_front_matter(const Json& value, FrontMatterKeyOrder order) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded: return YamlValue::null();
        case Json::value_t::boolean: return YamlValue::boolean(value.get<bool>());
        case Json::value_t::number_unsigned: return YamlValue::unsigned_integer(value.get<std::uint64_t>());
        case Json::value_t::number_integer: {
            auto v = value.get<std::int64_t>();
            // A value held as signed may still be non-negative: 5 becomes unsigned and -5 stays
            // signed, so equal numbers end up as one kind however the JSON value stored them.
            return v >= 0 ? YamlValue::unsigned_integer(static_cast<std::uint64_t>(v)) : YamlValue::signed_integer(v);
        }
        case Json::value_t::number_float: return YamlValue::floating(value.get<double>());
        case Json::value_t::string: return YamlValue::text(value.get<std::string>());
        case Json::value_t::binary: return YamlValue::null();
        case Json::value_t::array: {
            std::vector<YamlValue> items;
            for (const auto& item : value) items.push_back(json_to_front_matter(item, order));
            return YamlValue::sequence(std::move(items));
        }
        case Json::value_t::object: break;
    }
    // Keys are gathered before anything is inserted so that they can be sorted: {"b":1,"a":2}
    // yields a, b when Sorted and the object's iteration order otherwise.
    std::vector<std::string> keys;
    for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
    if (order == FrontMatterKeyOrder::Sorted) std::sort(keys.begin(), keys.end());
    YamlValue mapping = YamlValue::mapping();
    for (const std::string& key : keys) mapping.set(key, json_to_front_matter(value.at(key), order));
    return mapping;
}

}  // namespace qs
