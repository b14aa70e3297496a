#include "support/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace qs {
namespace {

// The length of the white-space character that starts at `i`, or 0 when there is none.
std::size_t white_space_at(std::string_view text, std::size_t i) {
    int32_t pos = static_cast<int32_t>(i);
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), pos, static_cast<int32_t>(text.size()), c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return 0;
    return static_cast<std::size_t>(pos) - i;
}

// The start of the white-space character that ends just before `end`, or `end` when none does.
std::size_t white_space_before(std::string_view text, std::size_t end) {
    int32_t pos = static_cast<int32_t>(end);
    UChar32 c;
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, pos, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return end;
    return static_cast<std::size_t>(pos);
}

}  // namespace

std::string_view trim_leading_white_space(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = white_space_at(text, i);
        if (n == 0) break;
        i += n;
    }
    return text.substr(i);
}

std::string_view trim_trailing_white_space(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = white_space_before(text, end);
        if (start == end) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text) {
    return trim_trailing_white_space(trim_leading_white_space(text));
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t i = 0, start = 0;
    while (i < text.size()) {
        std::size_t n = white_space_at(text, i);
        if (n == 0) {
            ++i;
            continue;
        }
        if (i > start) pieces.push_back(text.substr(start, i - start));
        i += n;
        start = i;
    }
    if (i > start) pieces.push_back(text.substr(start, i - start));
    return pieces;
}

std::string lower_case(std::string_view text) {
    // Searches lower-case every note on each keystroke, and most notes are ASCII, whose full
    // lower-case mapping is the ASCII one.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return ascii_lower(text);
    std::string valid = utf8_lossy(text);
    UErrorCode status = U_ZERO_ERROR;
    int32_t len16 = 0;
    u_strFromUTF8(nullptr, 0, &len16, valid.data(), static_cast<int32_t>(valid.size()), &status);
    status = U_ZERO_ERROR;
    std::vector<UChar> src(static_cast<std::size_t>(len16) + 1);
    u_strFromUTF8(src.data(), len16 + 1, nullptr, valid.data(), static_cast<int32_t>(valid.size()), &status);
    if (U_FAILURE(status)) return valid;

    status = U_ZERO_ERROR;
    int32_t lower_len = u_strToLower(nullptr, 0, src.data(), len16, "", &status);
    std::vector<UChar> lower(static_cast<std::size_t>(lower_len) + 1);
    status = U_ZERO_ERROR;
    u_strToLower(lower.data(), lower_len + 1, src.data(), len16, "", &status);
    if (U_FAILURE(status)) return valid;

    status = U_ZERO_ERROR;
    int32_t len8 = 0;
    u_strToUTF8(nullptr, 0, &len8, lower.data(), lower_len, &status);
    std::string out(static_cast<std::size_t>(len8), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), len8 + 1, nullptr, lower.data(), lower_len, &status);
    if (status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
    if (U_FAILURE(status)) return valid;
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool is_valid_utf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    int64_t length = static_cast<int64_t>(bytes.size());
    int64_t i = 0;
    while (i < length) {
        // Stored search texts are mostly ASCII: eight bytes at a time while none has its high bit.
        for (uint64_t word; i + 8 <= length; i += 8) {
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ULL) break;
        }
        if (i >= length) break;
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        // U8_NEXT takes 32-bit offsets; feed it a window so that large files stay exact.
        int32_t pos = 0;
        int32_t window = static_cast<int32_t>(std::min<int64_t>(length - i, 4));
        UChar32 c;
        U8_NEXT(s + i, pos, window, c);
        if (c < 0) return false;
        i += pos;
    }
    return true;
}

std::string escape_invalid_utf8(std::string_view bytes) {
    static const char* hex = "0123456789ABCDEF";
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        int32_t pos = 0;
        int32_t window = static_cast<int32_t>(std::min<std::size_t>(bytes.size() - i, 4));
        UChar32 c = s[i];
        if (s[i] < 0x80) pos = 1;
        else U8_NEXT(s + i, pos, window, c);
        if (c >= 0) {
            out.append(bytes.substr(i, static_cast<std::size_t>(pos)));
        } else {
            for (int32_t k = 0; k < pos; ++k) {
                out += "\\x";
                out.push_back(hex[s[i + k] >> 4]);
                out.push_back(hex[s[i + k] & 15]);
            }
        }
        i += static_cast<std::size_t>(pos);
    }
    return out;
}

std::string utf8_lossy(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (s[i] < 0x80) {
            out.push_back(static_cast<char>(s[i++]));
            continue;
        }
        int32_t pos = 0;
        int32_t window = static_cast<int32_t>(std::min<std::size_t>(bytes.size() - i, 4));
        UChar32 c;
        U8_NEXT(s + i, pos, window, c);
        if (c < 0) out += "\xEF\xBF\xBD";
        else out.append(bytes.substr(i, static_cast<std::size_t>(pos)));
        i += static_cast<std::size_t>(pos);
    }
    return out;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_scalars) {
    // Every scalar takes at least one byte, so a text no longer in bytes than the cap is whole.
    if (text.size() <= max_scalars) return text;
    std::size_t i = 0, count = 0;
    while (i < text.size() && count < max_scalars) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        i = std::min(text.size(), i + n);
        ++count;
    }
    return text.substr(0, i);
}

}  // namespace qs
