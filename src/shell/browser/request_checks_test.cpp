/*
 * Checks the request rules against a table of header pairs, and the host key for its form and its
 * matching. The table goes through request_allowed(), so the Host and Origin rules are tested
 * together as a request meets them. The key tests make real keys, so their expectations must hold
 * for any value drawn.
 */
#include "shell/browser/request_checks.h"

#include <gtest/gtest.h>

#include "shell/browser/host_key.h"

namespace qs::loopback {
namespace {

// The near misses in the table are built around this number: 4123 is a prefix of it and 41235 its
// neighbour.
constexpr std::uint16_t kPort = 41234;

struct Case {
    const char* what;
    std::optional<std::string_view> host;
    std::optional<std::string_view> origin;
    bool allowed;
};

// An absent header and an empty one are separate cases: no Origin is allowed, an empty Origin is
// refused, and Host is refused both ways.
TEST(RequestChecks, HostAndOriginTable) {
    const Case cases[] = {
        {"page at the address", "127.0.0.1:41234", std::nullopt, true},
        {"page under the name", "localhost:41234", std::nullopt, true},
        {"own origin, address", "127.0.0.1:41234", "http://127.0.0.1:41234", true},
        {"own origin, name", "localhost:41234", "http://localhost:41234", true},
        {"no Host header", std::nullopt, std::nullopt, false},
        {"empty Host", "", std::nullopt, false},
        {"Host without port", "127.0.0.1", std::nullopt, false},
        {"Host on another port", "127.0.0.1:41235", std::nullopt, false},
        {"Host a prefix of the port", "127.0.0.1:4123", std::nullopt, false},
        {"rebound name", "evil.example:41234", std::nullopt, false},
        {"name with our address inside", "127.0.0.1.evil.example:41234", std::nullopt, false},
        {"trailing text after the port", "127.0.0.1:41234.evil.example", std::nullopt, false},
        {"IPv6 loopback, not bound", "[::1]:41234", std::nullopt, false},
        {"other origin", "127.0.0.1:41234", "http://evil.example", false},
        {"other port's origin", "127.0.0.1:41234", "http://127.0.0.1:41235", false},
        {"HTTPS form of our origin", "127.0.0.1:41234", "https://127.0.0.1:41234", false},
        {"opaque origin", "127.0.0.1:41234", "null", false},
        {"empty origin", "127.0.0.1:41234", "", false},
        {"origin with a path", "127.0.0.1:41234", "http://127.0.0.1:41234/", false},
        {"origin of the other name", "127.0.0.1:41234", "http://localhost:41234", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(request_allowed(RequestFacts{c.host, c.origin}, kPort), c.allowed) << c.what;
    }
}

// Two hex digits for each byte make 64 characters from 32 bytes. The second key shows that the
// value is not fixed.
TEST(HostKey, FreshLowerHexOfThirtyTwoBytes) {
    std::string a = make_host_key();
    std::string b = make_host_key();
    EXPECT_EQ(a.size(), 64u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
    EXPECT_NE(a, b);
}

TEST(HostKey, MatchesOnlyTheWholeKey) {
    const std::string key = make_host_key();
    std::string last_digit_changed = key;
    // Picks a digit that surely differs: a final 0 becomes 1, anything else becomes 0.
    last_digit_changed.back() = key.back() == '0' ? '1' : '0';
    std::string upper = key;
    // The cast matters because toupper is undefined for negative values other than EOF, and char
    // may be signed.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A key made of decimal digits alone is unchanged by upper-casing, so that case expects a
    // match exactly when the two texts are equal.
    struct KeyCase {
        const char* what;
        std::string given;
        bool matches;
    } cases[] = {
        {"the key", key, true},
        {"empty", "", false},
        {"a prefix", key.substr(0, 63), false},
        {"the key and more", key + "0", false},
        {"last digit changed", last_digit_changed, false},
        {"upper case", upper, upper == key},
    };
    for (const auto& c : cases) EXPECT_EQ(key_matches(c.given, key), c.matches) << c.what;
    EXPECT_FALSE(key_matches("", "")) << "an empty expected key admits nobody";
}

}  // namespace
}  // namespace qs::loopback
