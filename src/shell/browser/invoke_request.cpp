/*
 * Reads the JSON body of a call and takes the command's name and arguments out of it. CallBody
 * gathers the bytes in one anonymous mapping; take_call runs Reader over them, drops the mapping
 * and then looks into the value. Reader goes forward in a loop and hands what it reads to
 * ValueBuilder, which puts it in its place. As Reader advances it gives passed pages back through
 * release_before, so the text shrinks while the value grows. Passed bytes therefore cannot be read
 * again, and a body yields its call once.
 */
#include "shell/browser/invoke_request.h"

#include <sys/mman.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace qs::loopback {
namespace {

// How far the reader gets before the pages it has passed go back to the system.
constexpr std::size_t kReleaseStep = std::size_t{1} << 20;

// Builds the call's value from the reader's events; every container is open on a stack of its
// own, so that no depth of nesting costs the thread's stack.
class ValueBuilder {
public:
    explicit ValueBuilder(Json& root) : m_root(root) {}

    void value(Json&& v) { place(std::move(v)); }
    // Kept until the next value is placed, so inside an object each value or container must be
    // preceded by its key.
    void key(std::string&& k) { m_key = std::move(k); }
    // The stored pointer stays good while the container is open: its parent gets another item only
    // after close has popped it, so the parent's storage does not move under it.
    void open(Json&& container) { m_open.push_back(place(std::move(container))); }
    void close() { m_open.pop_back(); }
    // Needs an open container, as back() on an empty stack is undefined; the reader asks inside()
    // first.
    bool in_object() const { return m_open.back()->is_object(); }
    bool inside() const { return !m_open.empty(); }

private:
    Json* place(Json&& v) {
        if (m_open.empty()) {
            m_root = std::move(v);
            return &m_root;
        }
        Json& parent = *m_open.back();
        if (parent.is_array()) {
            auto& items = parent.get_ref<Json::array_t&>();
            items.push_back(std::move(v));
            return &items.back();
        }
        // A key given twice keeps its first place and its last value, as Json::parse does.
        Json& slot = parent[std::move(m_key)];
        slot = std::move(v);
        m_key.clear();
        return &slot;
    }

    Json& m_root;
    std::vector<Json*> m_open;
    std::string m_key;
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Expects a code point up to 0x10FFFF that is no surrogate, which escape has checked. For 0xE9,
// the top bits give 0xC0 | 3 = C3 and the low six 0x80 | 0x29 = A9.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence at `p` (of `left` bytes), 0 when there is none.
std::size_t utf8_sequence(const unsigned char* p, std::size_t left) {
    auto tail = [&](std::size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
    unsigned char c = p[0];
    // Lead bytes C0 and C1 are left out because they could only begin an overlong form of an ASCII
    // character.
    if (c >= 0xC2 && c <= 0xDF) return tail(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 2) return 0;
        // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
        // would encode a surrogate: ED A0 80 would be D800.
        unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return p[1] >= lo && p[1] <= hi && tail(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 2) return 0;
        // Likewise F0 needs at least 90 to be no longer than necessary, and F4 at most 8F to stay
        // within 0x10FFFF.
        unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= lo && p[1] <= hi && tail(2) && tail(3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

// JSON as Json::parse reads it (RFC 8259, an optional byte-order mark first, strings checked to
// be UTF-8), from the body's one piece of memory.
class CallBody::Reader {
public:
    Reader(CallBody& body, Json& root) : m_body(body), m_d(body.m_data), m_n(body.m_size), m_out(root) {}

    // Alternates between reading a value and reading what follows one. For {"a":[1]} both
    // containers report Opened, the 1 is read, then ] and } each close one level, and the text
    // must end there.
    bool read() {
        if (m_n >= 3 && std::memcmp(m_d, "\xEF\xBB\xBF", 3) == 0) m_at = 3;
        bool want_value = true;
        for (;;) {
            if (want_value) {
                Step step = value();
                if (step == Step::Failed) return false;
                want_value = step == Step::Opened;
                continue;
            }
            // After a value: the next item of its container, the container's end, or the text's.
            skip_space();
            if (!m_out.inside()) return m_at == m_n;
            if (m_at == m_n) return false;
            char c = m_d[m_at++];
            bool object = m_out.in_object();
            if (c == ',') {
                if (object && !key()) return false;
                // A value must now follow, so [1,] fails when value() meets the bracket; in an
                // object the missing key has already failed.
                want_value = true;
            } else if (c == (object ? '}' : ']')) {
                m_out.close();
            } else {
                return false;
            }
        }
    }

private:
    void skip_space() {
        while (m_at < m_n && (m_d[m_at] == ' ' || m_d[m_at] == '\t' || m_d[m_at] == '\n' || m_d[m_at] == '\r')) ++m_at;
        // The subtraction cannot wrap, because the released part never reaches past m_at.
        if (m_at - m_body.m_released >= kReleaseStep) m_body.release_before(m_at);
    }

    // A key and its colon.
    bool key() {
        skip_space();
        std::string k;
        if (m_at == m_n || m_d[m_at] != '"' || !string(k)) return false;
        m_out.key(std::move(k));
        skip_space();
        return m_at < m_n && m_d[m_at++] == ':';
    }

    // What reading the start of a value did: read it whole, or opened a container whose first
    // item comes next (after its key, already read, in an object).
    enum class Step { Read, Opened, Failed };

    Step value() {
        skip_space();
        if (m_at == m_n) return Step::Failed;
        auto done = [](bool ok) { return ok ? Step::Read : Step::Failed; };
        switch (m_d[m_at]) {
            case '{':
            case '[': {
                bool object = m_d[m_at++] == '{';
                m_out.open(object ? Json::object() : Json::array());
                skip_space();
                // Only here, right after the opening, may a container end without an item.
                if (m_at < m_n && m_d[m_at] == (object ? '}' : ']')) {
                    ++m_at;
                    m_out.close();
                    return Step::Read;
                }
                // The first key is read now, so that the caller finds a value next in objects and
                // arrays alike.
                if (object && !key()) return Step::Failed;
                return Step::Opened;
            }
            case '"': {
                std::string text;
                if (!string(text)) return Step::Failed;
                m_out.value(Json(std::move(text)));
                return Step::Read;
            }
            case 't': return done(literal("true", Json(true)));
            case 'f': return done(literal("false", Json(false)));
            case 'n': return done(literal("null", Json(nullptr)));
            default: return done(number());
        }
    }

    // Does not look at what comes after the word: in truex the x is refused by read(), being
    // neither a comma nor an end.
    bool literal(std::string_view word, Json&& v) {
        if (m_n - m_at < word.size() || std::string_view(m_d + m_at, word.size()) != word) return false;
        m_at += word.size();
        m_out.value(std::move(v));
        return true;
    }

    bool number() {
        std::size_t start = m_at;
        auto digits = [&] {
            std::size_t from = m_at;
            while (m_at < m_n && m_d[m_at] >= '0' && m_d[m_at] <= '9') ++m_at;
            return m_at > from;
        };
        bool negative = m_at < m_n && m_d[m_at] == '-';
        if (negative) ++m_at;
        // A leading zero stands alone. For 01 the number ends after the 0, and read() then refuses
        // the 1.
        if (m_at < m_n && m_d[m_at] == '0') ++m_at;
        else if (!digits()) return false;
        bool integral = true;
        if (m_at < m_n && m_d[m_at] == '.') {
            ++m_at;
            integral = false;
            if (!digits()) return false;
        }
        if (m_at < m_n && (m_d[m_at] == 'e' || m_d[m_at] == 'E')) {
            ++m_at;
            integral = false;
            if (m_at < m_n && (m_d[m_at] == '+' || m_d[m_at] == '-')) ++m_at;
            if (!digits()) return false;
        }
        const char* first = m_d + start;
        const char* last = m_d + m_at;
        // Integers that fit are kept as integers; the others, as Json::parse does, as doubles.
        if (integral && !negative) {
            std::uint64_t u = 0;
            // Fails when the number does not fit, as with 18446744073709551616, and the same
            // characters are then read as a double below.
            if (std::from_chars(first, last, u).ec == std::errc()) {
                m_out.value(Json(u));
                return true;
            }
        } else if (integral) {
            std::int64_t i = 0;
            if (std::from_chars(first, last, i).ec == std::errc()) {
                m_out.value(Json(i));
                return true;
            }
        }
        double d = 0;
        auto r = std::from_chars(first, last, d);
        if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return false;
        // from_chars reports too large and too small alike and leaves d untouched. strtod tells
        // them apart: 1e400 gives infinity, refused below, and 1e-400 gives zero or next to it. It
        // needs a terminated copy, since the body has no final null byte.
        if (r.ec == std::errc::result_out_of_range) d = std::strtod(std::string(first, last).c_str(), nullptr);
        // Too large for a double: refused, as Json::parse refuses it.
        if (!std::isfinite(d)) return false;
        m_out.value(Json(d));
        return true;
    }

    // The string whose opening quote is at m_at, decoded into `out`, which is given the room of
    // its text once: the decoded text is never longer.
    bool string(std::string& out) {
        // Looks for the closing quote first, stepping over a backslash together with the character
        // after it, so that an escaped quote does not end the string. If the text ends in a
        // backslash, this lands one past m_n, hence the >= below.
        std::size_t end = ++m_at;
        while (end < m_n && m_d[end] != '"') end += m_d[end] == '\\' ? 2 : 1;
        if (end >= m_n) return false;
        out.reserve(end - m_at);
        const auto* u = reinterpret_cast<const unsigned char*>(m_d);
        while (m_at < end) {
            // Plain text a step at a time, so that the body's pages go back as the text is taken.
            std::size_t plain = m_at;
            std::size_t step_end = std::min(end, m_at + kReleaseStep);
            while (plain < step_end && u[plain] >= 0x20 && u[plain] < 0x80 && u[plain] != '\\') ++plain;
            out.append(m_d + m_at, plain - m_at);
            m_at = plain;
            if (m_at - m_body.m_released >= kReleaseStep) m_body.release_before(m_at);
            if (m_at == end) break;
            // The plain run stopped at the step's limit and not at a special character, so the
            // byte here has not been looked at yet.
            if (m_at == step_end) continue;
            unsigned char c = u[m_at];
            if (c < 0x20) return false;
            if (c >= 0x80) {
                // Bounded by the closing quote, so a sequence that is cut short cannot swallow it.
                std::size_t n = utf8_sequence(u + m_at, end - m_at);
                if (n == 0) return false;
                out.append(m_d + m_at, n);
                m_at += n;
                continue;
            }
            if (!escape(out, end)) return false;
        }
        m_at = end + 1;
        return true;
    }

    bool escape(std::string& out, std::size_t end) {
        // There is a character after the backslash before `end`, because the scan in string()
        // passed over the two as a pair.
        char e = m_d[m_at + 1];
        m_at += 2;
        switch (e) {
            case '"': out += '"'; return true;
            case '\\': out += '\\'; return true;
            case '/': out += '/'; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        auto unit = [&](std::uint32_t& cp) {
            if (end - m_at < 4) return false;
            cp = 0;
            for (int i = 0; i < 4; ++i) {
                int h = hex_digit(m_d[m_at + i]);
                if (h < 0) return false;
                cp = cp * 16 + static_cast<std::uint32_t>(h);
            }
            m_at += 4;
            return true;
        };
        std::uint32_t cp = 0;
        if (!unit(cp)) return false;
        // A low half with no high half before it.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (end - m_at < 2 || m_d[m_at] != '\\' || m_d[m_at + 1] != 'u') return false;
            m_at += 2;
            if (!unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, cp);
        return true;
    }

    CallBody& m_body;
    const char* m_d;
    std::size_t m_n;
    std::size_t m_at = 0;
    ValueBuilder m_out;
};

CallBody::CallBody(std::size_t capacity) : m_capacity(capacity) {
    // mmap refuses a length of zero, so an empty body goes without a mapping.
    if (capacity == 0) return;
    // The memory is private, zeroed and taken up only as it is written, so a large capacity costs
    // little until the bytes arrive.
    void* p = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    m_data = static_cast<char*>(p);
}

CallBody::~CallBody() { unmap(); }

// Resets everything, so that the destructor does nothing after take_call, and a later append finds
// no room.
void CallBody::unmap() {
    if (m_data) ::munmap(m_data, m_capacity);
    m_data = nullptr;
    m_capacity = m_size = m_released = 0;
}

void CallBody::release_before(std::size_t offset) {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounded down, as the page holding `offset` is still being read. With pages of 4096 bytes,
    // 1050000 becomes 256 * 4096 = 1048576. What lies before it reads as zeros from then on.
    std::size_t upto = offset / page * page;
    if (upto <= m_released) return;
    ::madvise(m_data + m_released, upto - m_released, MADV_DONTNEED);
    m_released = upto;
}

bool CallBody::append(const char* data, std::size_t length) {
    // An empty piece (an empty body has no mapping at all) adds nothing.
    if (length == 0) return true;
    // Written as a subtraction so that a huge length cannot overflow; m_size never exceeds
    // m_capacity. A refused piece leaves the body as it was.
    if (length > m_capacity - m_size) return false;
    std::memcpy(m_data + m_size, data, length);
    m_size += length;
    return true;
}

Result<InvokeCall> CallBody::take_call() {
    Json parsed;
    bool read = Reader(*this, parsed).read();
    // The value owns copies of its strings, so the mapping can go before the value is examined, on
    // failure too.
    unmap();
    if (!read || !parsed.is_object()) return fail("The call's body is not a JSON object.");
    auto cmd = parsed.find("cmd");
    if (cmd == parsed.end() || !cmd->is_string()) return fail("The call names no command.");
    InvokeCall call;
    call.name = std::move(cmd->get_ref<std::string&>());
    auto args = parsed.find("args");
    // Only a missing "args" becomes an empty object; any other value, null included, is passed on
    // as sent.
    call.args = args == parsed.end() ? Json::object() : std::move(*args);
    return call;
}

std::string call_too_large_json() {
    std::string json;
    append_json_string(json, kCallTooLargeText);
    return json;
}

Result<InvokeCall> parse_invoke_body(std::string_view body) {
    // Has room for exactly this text, so the append below cannot be refused and its result is
    // dropped.
    CallBody whole(body.size());
    (void)whole.append(body.data(), body.size());
    return whole.take_call();
}

}  // namespace qs::loopback
