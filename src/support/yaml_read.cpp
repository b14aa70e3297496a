// Reading YAML with libfyaml's event parser. The value tree, the core-schema resolution of
// plain scalars, repeated-key detection and alias expansion are ours, so that each has the
// exact behaviour and message the notes rely on.
#include <libfyaml.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "support/json.h"
#include "support/os_error.h"
#include "support/unicode_text.h"
#include "support/yaml_quote_workaround.h"
#include "support/yaml_value.h"

namespace qs {
namespace {

// Front matter is small; a document that expands past this many values through aliases is
// refused instead of being built.
constexpr std::size_t kMaxValues = 100000;

constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

std::string position_suffix(int line, int column) {
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string at_mark(const fy_mark* mark) {
    if (!mark) return {};
    return position_suffix(mark->line + 1, mark->column + 1);
}

std::string_view token_text(fy_token* token) {
    if (!token) return {};
    size_t len = 0;
    const char* text = fy_token_get_text(token, &len);
    return text ? std::string_view(text, len) : std::string_view();
}

bool all_of(std::string_view s, bool (*pred)(char)) {
    if (s.empty()) return false;
    for (char c : s)
        if (!pred(c)) return false;
    return true;
}
bool is_dec(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_dec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_oct(char c) { return c >= '0' && c <= '7'; }
bool is_bin(char c) { return c == '0' || c == '1'; }

std::optional<YamlValue> parse_null(std::string_view s) {
    if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return YamlValue::null();
    return std::nullopt;
}

std::optional<YamlValue> parse_bool(std::string_view s) {
    if (s == "true" || s == "True" || s == "TRUE") return YamlValue::boolean(true);
    if (s == "false" || s == "False" || s == "FALSE") return YamlValue::boolean(false);
    return std::nullopt;
}

std::optional<YamlValue> parse_float(std::string_view s) {
    std::string_view body = s;
    bool negative = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (body == ".inf" || body == ".Inf" || body == ".INF") return YamlValue::floating(negative ? -INFINITY : INFINITY);
    if (s == ".nan" || s == ".NaN" || s == ".NAN") return YamlValue::floating(NAN);
    // [0-9]+(\.[0-9]*)? or \.[0-9]+, then an optional exponent; a "." or an exponent is needed,
    // since digits alone are an integer or (with a leading zero) text.
    std::size_t i = 0, n = body.size();
    std::size_t int_digits = 0, frac_digits = 0;
    while (i < n && is_dec(body[i])) ++i, ++int_digits;
    bool dot = i < n && body[i] == '.';
    if (dot) {
        ++i;
        while (i < n && is_dec(body[i])) ++i, ++frac_digits;
    }
    if (int_digits == 0 && frac_digits == 0) return std::nullopt;
    bool exponent = false;
    if (i < n && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < n && (body[i] == '+' || body[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < n && is_dec(body[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
        exponent = true;
    }
    if (i != n || (!dot && !exponent)) return std::nullopt;
    double value = 0;
    std::string text(body);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) value = INFINITY;
    else if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return YamlValue::floating(negative ? -value : value);
}

std::optional<YamlValue> parse_int(std::string_view s) {
    std::string_view body = s;
    bool negative = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    int base = 10;
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'o' || body[1] == 'b')) {
        base = body[1] == 'x' ? 16 : body[1] == 'o' ? 8 : 2;
        body.remove_prefix(2);
        if (!all_of(body, base == 16 ? is_hex : base == 8 ? is_oct : is_bin)) return std::nullopt;
    } else {
        if (!all_of(body, is_dec)) return std::nullopt;
        if (body.size() > 1 && body[0] == '0') return std::nullopt;  // 007 stays text
    }
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), magnitude, base);
    if (ec != std::errc() || end != body.data() + body.size()) {
        if (base != 10) return std::nullopt;
        // Too large for 64 bits: read as a float, as the decimal text still is a number.
        double value = 0;
        std::from_chars(body.data(), body.data() + body.size(), value);
        return YamlValue::floating(negative ? -value : value);
    }
    if (!negative) return YamlValue::unsigned_integer(magnitude);
    if (magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1)
        return YamlValue::signed_integer(
            magnitude == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude));
    return YamlValue::floating(-static_cast<double>(magnitude));
}

YamlValue resolve_plain(std::string_view s) {
    if (auto v = parse_null(s)) return *v;
    if (auto v = parse_bool(s)) return *v;
    if (auto v = parse_int(s)) return *v;
    if (auto v = parse_float(s)) return *v;
    return YamlValue::text(std::string(s));
}

// A core tag chooses the kind; its text must then read as that kind.
Result<YamlValue> resolve_core_tagged(std::string_view kind, std::string_view s, const fy_mark* mark) {
    std::optional<YamlValue> v;
    if (kind == "str") return YamlValue::text(std::string(s));
    if (kind == "null") v = parse_null(s);
    else if (kind == "bool") v = parse_bool(s);
    else if (kind == "int") v = parse_int(s);
    else if (kind == "float") {
        v = parse_float(s);
        if (!v) {
            if (auto i = parse_int(s)) {
                v = YamlValue::floating(i->kind() == YamlValue::Kind::UInt  ? static_cast<double>(i->as_uint())
                                        : i->kind() == YamlValue::Kind::Int ? static_cast<double>(i->as_int())
                                                                            : i->as_float());
            }
        }
    } else return YamlValue::text(std::string(s));
    if (!v)
        return fail("invalid value: string \"" + std::string(s) + "\", expected " + std::string(kind) + at_mark(mark));
    return *v;
}

std::string key_description(const YamlValue& key) {
    switch (key.kind()) {
        case YamlValue::Kind::Text: {
            std::string out = "with key ";
            append_json_string(out, key.as_text());
            return out;
        }
        case YamlValue::Kind::UInt: return "with key " + std::to_string(key.as_uint());
        case YamlValue::Kind::Int: return "with key " + std::to_string(key.as_int());
        case YamlValue::Kind::Float: return "with key " + shortest_double_text(key.as_float());
        case YamlValue::Kind::Bool: return std::string("with key `") + (key.as_bool() ? "true" : "false") + "`";
        case YamlValue::Kind::Null: return "with null key";
        default: return "in YAML map";
    }
}

struct Frame {
    YamlValue value;  // a sequence or a mapping being filled
    std::string anchor;
    std::string tag;
    std::optional<YamlValue> pending_key;
    fy_mark key_mark{};
    std::size_t count_at_open = 0;
};

struct FyParser {
    fy_diag* diag = nullptr;
    fy_parser* parser = nullptr;
    ~FyParser() {
        if (parser) fy_parser_destroy(parser);
        if (diag) fy_diag_destroy(diag);
    }
    std::string first_error() const {
        void* it = nullptr;
        if (fy_diag_error* e = fy_diag_errors_iterate(diag, &it)) {
            std::string text = e->msg ? e->msg : "invalid YAML";
            if (e->line > 0) text += position_suffix(e->line, e->column);
            return text;
        }
        return "invalid YAML";
    }
};

class Builder {
public:
    // Adds a finished value to the collection being built, or makes it the document's value.
    // `cost` is what the value adds to the count; `size` is how many values it holds.
    Status add(YamlValue value, const std::string& anchor, const fy_mark* mark, std::size_t cost, std::size_t size) {
        m_count += cost;
        if (m_count > kMaxValues) return fail("repetition limit exceeded" + at_mark(mark));
        if (!anchor.empty()) m_anchors[anchor] = Anchored{value, size};
        if (m_stack.empty()) {
            m_root = std::move(value);
            return ok_status();
        }
        Frame& top = m_stack.back();
        if (top.value.kind() == YamlValue::Kind::Sequence) {
            top.value.items().push_back(std::move(value));
            return ok_status();
        }
        if (!top.pending_key) {
            for (const auto& entry : top.value.entries())
                if (entry.key == value) return fail("duplicate entry " + key_description(value) + at_mark(mark));
            top.pending_key = std::move(value);
            if (mark) top.key_mark = *mark;
            return ok_status();
        }
        top.value.entries().push_back(YamlEntry{std::move(*top.pending_key), std::move(value)});
        top.pending_key.reset();
        return ok_status();
    }

    Status alias(std::string_view name, const fy_mark* mark) {
        auto it = m_anchors.find(std::string(name));
        if (it == m_anchors.end()) return fail("unknown anchor " + std::string(name) + at_mark(mark));
        // Refused before the copy is made, so the bound also bounds the memory.
        if (m_count + it->second.size > kMaxValues) return fail("repetition limit exceeded" + at_mark(mark));
        return add(it->second.value, {}, mark, it->second.size, it->second.size);
    }

    void open(YamlValue collection, std::string anchor, std::string tag) {
        ++m_count;
        m_stack.push_back(
            Frame{std::move(collection), std::move(anchor), std::move(tag), std::nullopt, {}, m_count - 1});
    }

    Status close(const fy_mark* mark) {
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        YamlValue value = std::move(frame.value);
        if (!frame.tag.empty()) value = YamlValue::tagged(std::move(frame.tag), std::move(value));
        // The collection and its contents were counted as they were read.
        return add(std::move(value), frame.anchor, mark, 0, m_count - frame.count_at_open);
    }

    YamlValue take_root() { return std::move(m_root); }

private:
    struct Anchored {
        YamlValue value;
        std::size_t size;
    };
    std::vector<Frame> m_stack;
    std::map<std::string, Anchored> m_anchors;
    YamlValue m_root;
    std::size_t m_count = 0;
};

// The tag of a node as the value model keeps it: empty for none and for the core tags, which
// only choose a kind.
std::string custom_tag(std::string_view tag) {
    if (tag.empty() || tag == "!" || tag.substr(0, kCoreTagPrefix.size()) == kCoreTagPrefix) return {};
    if (tag.front() == '!') return std::string(tag);
    // Appended, not "!" + std::string: GCC 12 at -O3 warns wrongly (-Wrestrict) on the latter.
    return std::string("!").append(tag);
}

// libfyaml 0.7.12 (Debian 12) frees a pending simple key twice when a value indicator under an
// explicit key is followed by blanks holding a tab and then "?", ":", "|", ">", "-" or NUL: the
// value step hands the key back to its free list, then fails its tab check and hands it back
// again, and destroying the parser afterwards crashes. That check is the only step between the
// two hand-backs that can fail while comments are not parsed; it fails only under a key that a
// "?" indicator opened (a "?" followed by a blank, a line break or the end), and it looks only
// at the characters right after the ":". So every text that reaches the double free holds such
// a "?" and, after it, such a ":" run; those texts are refused before the library sees them.
// Later releases of the library no longer free the key twice.
std::optional<std::string> double_free_guard(std::string_view text) {
    auto at = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
    bool explicit_key = false;
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = at(i);
        if (c == '\n') {
            ++line;
            line_start = i + 1;
        } else if (c == '?') {
            // Any byte of a character past ASCII may begin a line break the library knows.
            unsigned char next = at(i + 1);
            explicit_key = explicit_key || next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == 0 ||
                           next >= 0x80;
        } else if (c == ':' && explicit_key) {
            std::size_t j = i + 1;
            bool tab = false;
            for (; j < text.size() && (text[j] == ' ' || text[j] == '\t'); ++j) tab = tab || text[j] == '\t';
            if (!tab || j == text.size() || std::string_view("?:|>-\0", 6).find(text[j]) == std::string_view::npos)
                continue;
            int column = 1;
            for (std::size_t k = line_start; k < i; ++k) column += (at(k) & 0xC0) != 0x80;
            return "a tab before an indicator after a value under an explicit key" +
                   position_suffix(static_cast<int>(line), column);
        }
    }
    return std::nullopt;
}

}  // namespace

Result<YamlValue> read_yaml(std::string_view text) {
    // YAML is Unicode text, and libfyaml never returns from a directive line that holds a byte
    // which is not UTF-8, so such text is refused before it gets there.
    if (!is_valid_utf8(text)) return fail(kInvalidUtf8Text);
    if (auto problem = double_free_guard(text)) return fail(*problem);
    FyParser fy;
    fy_diag_cfg diag_cfg;
    fy_diag_cfg_default(&diag_cfg);
    diag_cfg.fp = nullptr;
    diag_cfg.output_fn = [](fy_diag*, void*, const char*, size_t) {};
    fy.diag = fy_diag_create(&diag_cfg);
    if (!fy.diag) return fail("could not start the YAML reader");
    fy_diag_set_collect_errors(fy.diag, true);
    fy_parse_cfg cfg{};
    cfg.flags = static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_DEFAULT_VERSION_1_2);
    cfg.diag = fy.diag;
    fy.parser = fy_parser_create(&cfg);
    if (!fy.parser) return fail("could not start the YAML reader");
    if (fy_parser_set_string(fy.parser, text.data(), text.size()) != 0) return fail("could not start the YAML reader");

    Builder builder;
    int documents = 0;
    while (fy_event* ev = fy_parser_parse(fy.parser)) {
        std::unique_ptr<fy_event, std::function<void(fy_event*)>> owned(
            ev, [&](fy_event* e) { fy_parser_event_free(fy.parser, e); });
        const fy_mark* mark = fy_event_start_mark(ev);
        std::string anchor(token_text(fy_event_get_anchor_token(ev)));
        std::string_view tag = token_text(fy_event_get_tag_token(ev));
        Status status = ok_status();
        switch (ev->type) {
            case FYET_DOCUMENT_START:
                if (++documents > 1)
                    return fail("deserializing from YAML containing more than one document is not supported");
                break;
            case FYET_SCALAR: {
                fy_scalar_style style = fy_token_scalar_style(ev->scalar.value);
                bool plain = style == FYSS_PLAIN;
                std::optional<std::string> decoded;
                if (style == FYSS_SINGLE_QUOTED) decoded = single_quoted_text(ev->scalar.value, text);
                if (!decoded) decoded = scalar_token_text(ev->scalar.value);
                if (!decoded) return fail("invalid YAML" + at_mark(mark));
                std::string_view value = *decoded;
                if ((style == FYSS_LITERAL || style == FYSS_FOLDED) && is_empty_block_stand_in(value)) value = {};
                YamlValue resolved;
                if (tag.substr(0, kCoreTagPrefix.size()) == kCoreTagPrefix) {
                    auto r = resolve_core_tagged(tag.substr(kCoreTagPrefix.size()), value, mark);
                    if (!r.ok()) return std::move(r).take_error();
                    resolved = std::move(r).value();
                } else {
                    resolved = plain && tag.empty() ? resolve_plain(value) : YamlValue::text(std::string(value));
                    std::string custom = custom_tag(tag);
                    if (!custom.empty()) resolved = YamlValue::tagged(std::move(custom), std::move(resolved));
                }
                status = builder.add(std::move(resolved), anchor, mark, 1, 1);
                break;
            }
            case FYET_ALIAS: status = builder.alias(token_text(ev->alias.anchor), mark); break;
            case FYET_SEQUENCE_START: builder.open(YamlValue::sequence(), anchor, custom_tag(tag)); break;
            case FYET_MAPPING_START: builder.open(YamlValue::mapping(), anchor, custom_tag(tag)); break;
            case FYET_SEQUENCE_END:
            case FYET_MAPPING_END: status = builder.close(mark); break;
            default: break;
        }
        if (!status.ok()) return std::move(status).take_error();
    }
    if (fy_parser_get_stream_error(fy.parser)) return fail(fy.first_error());
    return builder.take_root();
}

}  // namespace qs
