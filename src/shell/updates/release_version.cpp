/*
 * Parses semantic version text and orders the results. parse_release_version cuts the text from
 * the back, first the build metadata, then the pre-release part, and what remains must be three
 * numbers. compare_release_versions relies on the parser having refused leading zeros, since
 * numeric identifiers are compared by their length first.
 */
#include "shell/updates/release_version.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace qs {

namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// A numeric part without leading zeros that fits the counter.
std::optional<unsigned long long> number(std::string_view s) {
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    unsigned long long v = 0;
    // from_chars reports overflow as an error, so 99999999999999999999, which is above the 64-bit
    // maximum, gives no number.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and empty text gives one empty part, which
// the callers then refuse. The parts are views into the caller's text.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    while (true) {
        std::size_t at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
    bool na = all_digits(a), nb = all_digits(b);
    if (na && nb) {
        if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros: longer is larger
        return a <=> b;
    }
    // A numeric identifier ranks below one with letters, so alpha.1 comes before alpha.beta.
    if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
    return a <=> b;
}

}  // namespace

std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
    // The build metadata goes first because it may itself hold a dash: in "1.0.0+a-b" nothing is a
    // pre-release.
    std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        for (std::string_view id : split(text.substr(plus + 1), '.'))
            if (!is_identifier(id)) return std::nullopt;
        text = text.substr(0, plus);
    }
    ReleaseVersion v;
    std::size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        for (std::string_view id : split(text.substr(dash + 1), '.')) {
            // "0" and "11" pass, "01" does not; "0a" is not all digits and so may begin with a
            // zero.
            if (!is_identifier(id) || (all_digits(id) && !number(id))) return std::nullopt;
            v.pre_release.emplace_back(id);
        }
        text = text.substr(0, dash);
    }
    std::vector<std::string_view> core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

std::strong_ordering compare_release_versions(const ReleaseVersion& a, const ReleaseVersion& b) {
    if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
    // A release ranks above every pre-release of the same version.
    if (a.pre_release.empty() != b.pre_release.empty())
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < n; ++i)
        if (auto c = compare_identifiers(a.pre_release[i], b.pre_release[i]); c != 0) return c;
    // When all shared identifiers are equal, the longer list is higher: alpha is below alpha.1.
    return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace qs
