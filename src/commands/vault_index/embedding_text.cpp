#include "commands/vault_index/embedding_text.h"

#include <charconv>
#include <cmath>

#include "support/json.h"

namespace qs {
namespace {

// Reads a JSON array of numbers, reporting faults with line and column the way the back end's
// JSON reader does: the column counts the bytes consumed on the line, so a fault found while
// looking at the next byte points at that byte.
class NumberArrayReader {
public:
    explicit NumberArrayReader(std::string_view text) : m_text(text) {}

    // Appends each number through `sink`; stops at the first fault.
    template <class Sink>
    bool read(Sink&& sink) {
        skip_ws();
        if (at_end()) return fault_at_consumed("EOF while parsing a value");
        if (peek() != '[') return type_fault("a sequence");
        ++m_pos;
        bool first = true;
        for (;;) {
            skip_ws();
            if (at_end()) return fault_at_peek("EOF while parsing a list");
            char c = peek();
            if (c == ']') {
                ++m_pos;
                break;
            }
            if (!first) {
                if (c != ',') return fault_at_peek("expected `,` or `]`");
                ++m_pos;
                skip_ws();
                if (at_end()) return fault_at_peek("EOF while parsing a value");
                if (peek() == ']') return fault_at_peek("trailing comma");
            }
            first = false;
            double value;
            if (!read_number(value)) return false;
            if (!sink(value)) return false;
        }
        skip_ws();
        if (!at_end()) return fault_at_peek("trailing characters");
        return true;
    }

    const std::string& fault() const { return m_fault; }

private:
    bool at_end() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }
    void skip_ws() {
        while (!at_end() && (peek() == ' ' || peek() == '\n' || peek() == '\t' || peek() == '\r')) ++m_pos;
    }

    bool fault_with_position(std::string message, std::size_t index) {
        std::size_t line = 1, column = 0;
        for (std::size_t i = 0; i < index && i < m_text.size(); ++i) {
            if (m_text[i] == '\n') {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
        m_fault = std::move(message) + " at line " + std::to_string(line) + " column " + std::to_string(column);
        return false;
    }
    bool fault_at_consumed(std::string message) { return fault_with_position(std::move(message), m_pos); }
    bool fault_at_peek(std::string message) {
        return fault_with_position(std::move(message), std::min(m_text.size(), m_pos + 1));
    }

    // null, true or false where something else was expected: a misspelt word is its own fault.
    bool read_literal(std::string_view word, std::string message) {
        std::size_t i = 0;
        while (i < word.size() && m_pos < m_text.size() && m_text[m_pos] == word[i]) {
            ++m_pos;
            ++i;
        }
        if (i < word.size()) {
            if (m_pos >= m_text.size()) return fault_at_consumed("EOF while parsing a value");
            ++m_pos;
            return fault_at_consumed("expected ident");
        }
        return fault_at_consumed(std::move(message));
    }

    // A value of the wrong type where `expected` was wanted: the value is read whole and named.
    bool type_fault(std::string_view expected) {
        auto fault = [&](const std::string& what) {
            return fault_at_consumed("invalid type: " + what + ", expected " + std::string(expected));
        };
        auto literal = [&](std::string_view word, std::string_view what) {
            return read_literal(word, "invalid type: " + std::string(what) + ", expected " + std::string(expected));
        };
        char c = peek();
        switch (c) {
            case 'n': return literal("null", "null");
            case 't': return literal("true", "boolean `true`");
            case 'f': return literal("false", "boolean `false`");
            case '[': return fault("sequence");
            case '{': return fault("map");
            case '"': {
                std::size_t start = ++m_pos;
                while (!at_end() && peek() != '"') m_pos += peek() == '\\' ? 2 : 1;
                if (at_end()) return fault_at_consumed("EOF while parsing a string");
                auto raw = m_text.substr(start, m_pos - start);
                std::string quoted = "\"";
                quoted.append(raw).push_back('"');
                Json parsed = Json::parse(quoted, nullptr, false);
                std::string shown = "string ";
                append_json_string(shown, parsed.is_string() ? parsed.get<std::string>() : std::string(raw));
                ++m_pos;
                return fault(shown);
            }
            default:
                if (c == '-' || (c >= '0' && c <= '9')) {
                    std::size_t start = m_pos;
                    double value;
                    if (!read_number(value)) return false;
                    auto token = m_text.substr(start, m_pos - start);
                    bool integral = token.find_first_of(".eE") == std::string_view::npos;
                    return fault(integral ? "integer `" + std::string(token) + "`"
                                          : "floating point `" + shortest_double_text(value) + "`");
                }
                return fault_at_peek("expected value");
        }
    }

    // Checks the JSON number grammar, then converts the span with from_chars.
    bool read_number(double& value) {
        std::size_t start = m_pos;
        auto digit = [&] { return !at_end() && peek() >= '0' && peek() <= '9'; };
        if (!at_end() && peek() == '-') ++m_pos;
        if (!digit()) {
            if (at_end()) return fault_at_peek("EOF while parsing a value");
            if (m_pos == start) return type_fault("f64");
            return fault_at_peek("invalid number");
        }
        if (peek() == '0') {
            ++m_pos;
            if (digit()) return fault_at_peek("invalid number");
        } else {
            while (digit()) ++m_pos;
        }
        if (!at_end() && peek() == '.') {
            ++m_pos;
            if (!digit())
                return at_end() ? fault_at_peek("EOF while parsing a value") : fault_at_peek("invalid number");
            while (digit()) ++m_pos;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            ++m_pos;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++m_pos;
            if (!digit())
                return at_end() ? fault_at_peek("EOF while parsing a value") : fault_at_peek("invalid number");
            while (digit()) ++m_pos;
        }
        auto [end, ec] = std::from_chars(m_text.data() + start, m_text.data() + m_pos, value);
        if (ec == std::errc::result_out_of_range) {
            // Underflow reads as zero, as JSON readers do; overflow is out of range.
            std::string_view token(m_text.data() + start, m_pos - start);
            auto e = token.find_first_of("eE");
            if (e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-') {
                value = token[0] == '-' ? -0.0 : 0.0;
                return true;
            }
            return fault_at_consumed("number out of range");
        }
        if (ec != std::errc() || end != m_text.data() + m_pos) return fault_at_consumed("invalid number");
        if (!std::isfinite(value)) return fault_at_consumed("number out of range");
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string m_fault;
};

}  // namespace

Result<std::vector<double>> parse_number_array(std::string_view text) {
    std::vector<double> values;
    NumberArrayReader reader(text);
    if (!reader.read([&](double v) {
            values.push_back(v);
            return true;
        }))
        return fail(reader.fault());
    return values;
}

namespace {

// The shape number_array_text writes: '[' numbers joined by ',' then ']', nothing else. Each
// number goes straight to from_chars, with the few spellings from_chars takes but JSON refuses
// ("01", "1.", ".5", "1.e5") ruled out by looking at the token afterwards.
bool parse_compact(std::string_view text, double* out, std::size_t n) {
    const char* p = text.data();
    const char* end = p + text.size();
    if (p == end || *p != '[') return false;
    ++p;
    for (std::size_t i = 0; i < n; ++i) {
        const char* start = p;
        if (p != end && *p == '-') ++p;
        if (p == end || *p < '0' || *p > '9') return false;
        if (*p == '0' && p + 1 != end && p[1] >= '0' && p[1] <= '9') return false;
        auto [next, ec] = std::from_chars(start, end, out[i]);
        if (ec != std::errc() || !std::isfinite(out[i])) return false;
        for (const char* q = p; q + 1 < next; ++q)
            if (*q == '.' && (q[1] < '0' || q[1] > '9')) return false;
        if (next[-1] == '.') return false;
        p = next;
        if (p == end) return false;
        if (*p != (i + 1 == n ? ']' : ',')) return false;
        ++p;
    }
    return p == end;
}

}  // namespace

bool parse_number_array_exact(std::string_view text, double* out, std::size_t n) {
    if (parse_compact(text, out, n)) return true;
    // Anything else (white space, another length, a fault) takes the full reader.
    std::size_t count = 0;
    NumberArrayReader reader(text);
    bool ok = reader.read([&](double v) {
        if (count >= n) return false;
        out[count++] = v;
        return true;
    });
    return ok && count == n;
}

std::string number_array_text(const std::vector<double>& values) {
    std::string out;
    out.reserve(values.size() * 22 + 2);
    out.push_back('[');
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out.push_back(',');
        out += shortest_double_text(values[i]);
    }
    out.push_back(']');
    return out;
}

}  // namespace qs
