// Our block-style YAML emitter: the layout every note the program writes shares.
#include <algorithm>
#include <cmath>

#include "support/json.h"
#include "support/unicode_text.h"
#include "support/yaml_value.h"

namespace qs {
namespace {

bool is_indicator(char c) {
    switch (c) {
        case '-':
        case '?':
        case ':':
        case ',':
        case '[':
        case ']':
        case '{':
        case '}':
        case '#':
        case '&':
        case '*':
        case '!':
        case '|':
        case '>':
        case '\'':
        case '"':
        case '%':
        case '@':
        case '`': return true;
        default: return false;
    }
}

bool has_control(std::string_view s, bool allow_line_breaks) {
    for (unsigned char c : s) {
        if (c == '\n' && allow_line_breaks) continue;
        if (c == '\t' && allow_line_breaks) continue;
        if (c < 0x20 || c == 0x7F) return true;
    }
    // U+FEFF, U+0085, U+2028 and U+2029 would not read back as the same plain text.
    return s.find("\xEF\xBB\xBF") != std::string_view::npos || s.find("\xC2\x85") != std::string_view::npos ||
           s.find("\xE2\x80\xA8") != std::string_view::npos || s.find("\xE2\x80\xA9") != std::string_view::npos;
}

// Whether the text can stand as a plain scalar and still read back as the same text.
bool can_be_plain(std::string_view s) {
    if (s.empty() || has_control(s, false)) return false;
    // Composing the note trims the white space that ends the YAML text, so a plain text that
    // ends the block would lose its own; any Unicode white space at either end is quoted.
    if (trim_white_space(s).size() != s.size()) return false;
    if (is_indicator(s.front())) {
        // "-", "?" and ":" may start a plain scalar when a non-space follows.
        bool safe_start = (s.front() == '-' || s.front() == '?' || s.front() == ':') && s.size() > 1 && s[1] != ' ';
        if (!safe_start) return false;
    }
    if (s.back() == ':') return false;
    if (s.find(": ") != std::string_view::npos || s.find(" #") != std::string_view::npos) return false;
    if (s.find(":\t") != std::string_view::npos || s.find("\t#") != std::string_view::npos) return false;
    if (s == "---" || s == "..." || s.substr(0, 4) == "--- " || s.substr(0, 4) == "... ") return false;
    // Flow indicators would end the scalar inside a flow collection; keys and values here are
    // in block context, but quoting them keeps the text readable by any YAML reader.
    if (s.find_first_of(",[]{}") != std::string_view::npos) return false;
    // Words that YAML 1.1 readers take for booleans are quoted too, for the other tools that
    // read these notes.
    static constexpr std::string_view yaml11_words[] = {"yes", "Yes", "YES", "no",  "No",  "NO",
                                                        "on",  "On",  "ON",  "off", "Off", "OFF"};
    for (std::string_view word : yaml11_words)
        if (s == word) return false;
    // Text that the reader would take for another kind.
    auto back = read_yaml(s);
    return back.ok() && back->kind() == YamlValue::Kind::Text && back->as_text() == s;
}

std::string single_quoted(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "''";
        else out.push_back(c);
    }
    return out + "'";
}

std::string double_quoted(std::string_view s) {
    std::string out = "\"";
    static const char* hex = "0123456789abcdef";
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\x";
                    out.push_back(hex[c >> 4]);
                    out.push_back(hex[c & 15]);
                } else if (s.compare(i, 3, "\xEF\xBB\xBF") == 0) {
                    out += "\\ufeff";
                    i += 2;
                } else if (s.compare(i, 2, "\xC2\x85") == 0) {
                    out += "\\N";
                    i += 1;
                } else if (s.compare(i, 3, "\xE2\x80\xA8") == 0) {
                    out += "\\L";
                    i += 2;
                } else if (s.compare(i, 3, "\xE2\x80\xA9") == 0) {
                    out += "\\P";
                    i += 2;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out + "\"";
}

std::string text_scalar(std::string_view s) {
    if (can_be_plain(s)) return std::string(s);
    if (has_control(s, false)) return double_quoted(s);
    return single_quoted(s);
}

std::string float_text(double d) {
    if (std::isnan(d)) return ".nan";
    if (std::isinf(d)) return d > 0 ? ".inf" : "-.inf";
    return shortest_double_text(d);
}

std::string spaces(std::size_t n) { return std::string(n, ' '); }

// A text with line breaks as a literal block; the lines are indented by `indent`.
bool literal_block(std::string_view s, std::size_t indent, std::string& out) {
    if (s.find('\n') == std::string_view::npos || has_control(s, true)) return false;
    // A tab among the blanks after a ":" is part of what the reader refuses after an explicit
    // key (a library fault, see read_yaml); quoted, as "\t", the text always reads back.
    for (std::size_t colon = s.find(':'); colon != std::string_view::npos; colon = s.find(':', colon + 1)) {
        std::size_t end = std::min(s.find_first_not_of(" \t", colon + 1), s.size());
        if (s.substr(colon + 1, end - colon - 1).find('\t') != std::string_view::npos) return false;
    }
    // A line that is only spaces before a line break, or trailing spaces on the last line,
    // read back the same in a literal block; a leading space on the first line needs an
    // indentation indicator, and a carriage return cannot stand in one at all.
    // A line of spaces alone would lose its spaces, or confuse the indentation, in a block.
    for (std::size_t start = 0; start <= s.size();) {
        std::size_t end = s.find('\n', start);
        if (end == std::string_view::npos) end = s.size();
        std::string_view line = s.substr(start, end - start);
        if (!line.empty() && line.find_first_not_of(" \t") == std::string_view::npos) return false;
        if (!line.empty() && (line.back() == ' ' || line.back() == '\t') && end == s.size()) return false;
        start = end + 1;
    }
    std::size_t trailing = 0;
    while (trailing < s.size() && s[s.size() - 1 - trailing] == '\n') ++trailing;
    if (trailing == s.size()) return false;
    // Composing the note trims white space that ends the YAML text: extra line breaks kept
    // with "+" and white space before the last break would be lost when the block ends it.
    std::string_view content = s.substr(0, s.size() - trailing);
    if (trailing > 1 || trim_trailing_white_space(content).size() != content.size()) return false;
    std::string header = "|";
    std::size_t first_text = s.find_first_not_of('\n');
    if (first_text != std::string_view::npos && s[first_text] == ' ') header += "2";
    if (trailing == 0) header += "-";
    else if (trailing > 1) header += "+";
    out += header;
    std::string_view body = s.substr(0, s.size() - (trailing ? trailing : 0));
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view line = body.substr(start, end - start);
        out += "\n";
        if (!line.empty()) out += spaces(indent) + std::string(line);
        start = end + 1;
    }
    for (std::size_t i = 1; i < trailing; ++i) out += "\n";
    return true;
}

bool is_collection(const YamlValue& v) {
    return (v.kind() == YamlValue::Kind::Sequence && !v.items().empty()) ||
           (v.kind() == YamlValue::Kind::Mapping && !v.entries().empty());
}

class Emitter {
public:
    Status top(const YamlValue& v, std::string& out) {
        if (v.kind() == YamlValue::Kind::Mapping && !v.entries().empty()) return entries(v, 0, true, out);
        if (v.kind() == YamlValue::Kind::Sequence && !v.items().empty()) return items(v, 0, true, out);
        std::string text;
        QS_CHECK(after_key(v, 0, text));
        out += text.substr(1);  // no space before a value that stands alone
        return ok_status();
    }

private:
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    };

    Status scalar(const YamlValue& v, std::size_t content_indent, std::string& out) {
        using K = YamlValue::Kind;
        switch (v.kind()) {
            case K::Null: out += " null"; break;
            case K::Bool: out += v.as_bool() ? " true" : " false"; break;
            case K::UInt: out.append(" ").append(std::to_string(v.as_uint())); break;
            case K::Int: out.append(" ").append(std::to_string(v.as_int())); break;
            case K::Float: out.append(" ").append(float_text(v.as_float())); break;
            case K::Text:
                out += " ";
                if (!literal_block(v.as_text(), content_indent, out)) out += text_scalar(v.as_text());
                break;
            case K::Sequence: out += " []"; break;
            case K::Mapping: out += " {}"; break;
            case K::Tagged: break;
        }
        return ok_status();
    }

    // What follows "key:" for a key at `indent`: a nested mapping is indented, a sequence
    // stands at the key's own indentation.
    Status after_key(const YamlValue& v, std::size_t indent, std::string& out) {
        Depth guard(m_depth);
        if (m_depth > 256) return fail("recursion limit exceeded");
        if (v.kind() == YamlValue::Kind::Tagged) {
            out += " " + v.as_text();
            return after_key(v.tagged_value(), indent, out);
        }
        if (!is_collection(v)) return scalar(v, indent + 2, out);
        if (v.kind() == YamlValue::Kind::Mapping) return entries(v, indent + 2, false, out);
        return items(v, indent, false, out);
    }

    // What follows "-" for an item whose content stands at `indent`: the first entry of a
    // mapping and the first item of a sequence share the dash's line.
    Status after_dash(const YamlValue& v, std::size_t indent, std::string& out) {
        Depth guard(m_depth);
        if (m_depth > 256) return fail("recursion limit exceeded");
        if (v.kind() == YamlValue::Kind::Tagged) {
            out += " " + v.as_text();
            const YamlValue& inner = v.tagged_value();
            if (!is_collection(inner)) return after_dash(inner, indent, out);
            return inner.kind() == YamlValue::Kind::Mapping ? entries(inner, indent, false, out)
                                                            : items(inner, indent, false, out);
        }
        if (!is_collection(v)) return scalar(v, indent, out);
        out += " ";
        return v.kind() == YamlValue::Kind::Mapping ? entries(v, indent, true, out) : items(v, indent, true, out);
    }

    Status entries(const YamlValue& map, std::size_t indent, bool first_inline, std::string& out) {
        bool first = true;
        for (const auto& entry : map.entries()) {
            if (!(first && first_inline)) out.append("\n").append(spaces(indent));
            first = false;
            QS_CHECK(key(entry.key, out));
            out += ":";
            QS_CHECK(after_key(entry.value, indent, out));
        }
        return ok_status();
    }

    Status items(const YamlValue& seq, std::size_t indent, bool first_inline, std::string& out) {
        bool first = true;
        for (const auto& item : seq.items()) {
            if (!(first && first_inline)) out.append("\n").append(spaces(indent));
            first = false;
            out += "-";
            QS_CHECK(after_dash(item, indent + 2, out));
        }
        return ok_status();
    }

    static Status key(const YamlValue& k, std::string& out) {
        using K = YamlValue::Kind;
        switch (k.kind()) {
            case K::Text:
                out += has_control(k.as_text(), false) ? double_quoted(k.as_text()) : text_scalar(k.as_text());
                return ok_status();
            case K::Null: out += "null"; return ok_status();
            case K::Bool: out += k.as_bool() ? "true" : "false"; return ok_status();
            case K::UInt: out += std::to_string(k.as_uint()); return ok_status();
            case K::Int: out += std::to_string(k.as_int()); return ok_status();
            case K::Float: out += float_text(k.as_float()); return ok_status();
            default: return fail("a mapping key must be a scalar");
        }
    }

    int m_depth = 0;
};

}  // namespace

Result<std::string> write_yaml(const YamlValue& value) {
    std::string out;
    Emitter emitter;
    QS_CHECK(emitter.top(value, out));
    return out + "\n";
}

}  // namespace qs
