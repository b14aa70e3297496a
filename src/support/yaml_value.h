#pragma once
// The value model of YAML front matter: the kinds the reader gives, with mappings that keep
// their order and know each key once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace qs {

struct YamlEntry;

class YamlValue {
public:
    enum class Kind { Null, Bool, UInt, Int, Float, Text, Sequence, Mapping, Tagged };

    YamlValue() = default;
    static YamlValue null();
    static YamlValue boolean(bool v);
    static YamlValue unsigned_integer(std::uint64_t v);
    static YamlValue signed_integer(std::int64_t v);
    static YamlValue floating(double v);
    static YamlValue text(std::string v);
    // These are defined below YamlEntry, and empty ones have overloads rather than default
    // arguments: clang builds an empty value wherever it is written, and YamlEntry must be
    // complete by then.
    static YamlValue sequence();
    static YamlValue sequence(std::vector<YamlValue> items);
    static YamlValue mapping();
    static YamlValue mapping(std::vector<YamlEntry> entries);
    static YamlValue tagged(std::string tag, YamlValue inner);

    Kind kind() const { return m_kind; }
    bool is_null() const { return m_kind == Kind::Null; }
    bool is_text() const { return m_kind == Kind::Text; }
    bool is_mapping() const { return m_kind == Kind::Mapping; }

    bool as_bool() const { return m_bool; }
    std::uint64_t as_uint() const { return m_uint; }
    std::int64_t as_int() const { return m_int; }
    double as_float() const { return m_float; }
    // The text of a text value, or the tag (with its "!") of a tagged value.
    const std::string& as_text() const { return m_text; }
    const std::vector<YamlValue>& items() const { return m_items; }
    std::vector<YamlValue>& items() { return m_items; }
    const std::vector<YamlEntry>& entries() const { return m_entries; }
    std::vector<YamlEntry>& entries() { return m_entries; }
    // The value inside a tagged value.
    const YamlValue& tagged_value() const { return m_items.front(); }

    // Looks through any custom tags to the value they carry.
    const YamlValue& untagged() const;

    // Mapping access by a text key. `set` replaces an existing key's value in place and
    // appends a new key; `remove` puts the last entry into the removed entry's place.
    const YamlValue* find(std::string_view key) const;
    void set(std::string_view key, YamlValue value);
    bool remove(std::string_view key);

    bool operator==(const YamlValue& other) const;

private:
    Kind m_kind = Kind::Null;
    bool m_bool = false;
    std::uint64_t m_uint = 0;
    std::int64_t m_int = 0;
    double m_float = 0;
    std::string m_text;
    std::vector<YamlValue> m_items;
    std::vector<YamlEntry> m_entries;
};

struct YamlEntry {
    YamlValue key;
    YamlValue value;
    bool operator==(const YamlEntry&) const = default;
};

inline YamlValue YamlValue::null() { return {}; }
inline YamlValue YamlValue::sequence() { return sequence(std::vector<YamlValue>()); }
inline YamlValue YamlValue::mapping() { return mapping(std::vector<YamlEntry>()); }

// One YAML document by the 1.2 core schema: repeated keys are refused, aliases are expanded
// within a bound. A problem reads "{problem} at line {l} column {c}" (counted from 1) where the
// position is known. An empty text, or one of comments only, is null.
Result<YamlValue> read_yaml(std::string_view text);

// Block-style YAML of the value with a final line break and no document markers.
Result<std::string> write_yaml(const YamlValue& value);

}  // namespace qs
