#include "commands/vault_index/recency_boost.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "support/json.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

bool contains_ascii_nocase(std::string_view hay, std::string_view needle) {
    if (needle.size() > hay.size()) return false;
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i)
        if (ascii_iequals(hay.substr(i, needle.size()), needle)) return true;
    return false;
}

bool is_current_master(std::string_view metadata) {
    // Most notes are not masters: only parse metadata that could name one.
    if (!contains_ascii_nocase(metadata, "master") && metadata.find("\\u") == std::string_view::npos) return false;
    Json meta = Json::parse(metadata, nullptr, false);
    if (!meta.is_object()) return false;
    auto text_of = [&](const char* key) -> std::string_view {
        auto it = meta.find(key);
        if (it == meta.end() || !it->is_string()) return {};
        return trim_white_space(it->get_ref<const std::string&>());
    };
    return ascii_iequals(text_of("type"), "master") && ascii_iequals(text_of("status"), "current");
}

bool read_fixed(std::string_view s, std::size_t pos, std::size_t len, int& out) {
    if (pos + len > s.size()) return false;
    for (std::size_t i = pos; i < pos + len; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    std::from_chars(s.data() + pos, s.data() + pos + len, out);
    return true;
}

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool valid_date(int y, int m, int d) {
    if (m < 1 || m > 12 || d < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace

bool parse_utc_datetime(std::string_view text, std::int64_t& seconds) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!read_fixed(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !read_fixed(text, 5, 2, mo) ||
        text[7] != '-' || !read_fixed(text, 8, 2, d) || !valid_date(y, mo, d))
        return false;
    if (text.size() == 10) {
        // date alone: midnight
    } else if (text.size() == 19 && text[10] == ' ' && read_fixed(text, 11, 2, h) && text[13] == ':' &&
               read_fixed(text, 14, 2, mi) && text[16] == ':' && read_fixed(text, 17, 2, s)) {
        if (h > 23 || mi > 59 || s > 60) return false;
    } else {
        return false;
    }
    seconds = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s;
    return true;
}

RecencyFacts recency_facts(std::string_view metadata, std::string_view updated_at) {
    RecencyFacts facts;
    facts.exempt = is_current_master(metadata);
    if (!facts.exempt) facts.dated = parse_utc_datetime(trim_white_space(updated_at), facts.updated_seconds);
    return facts;
}

double apply_recency_boost(double score, const RecencyFacts& facts, std::int64_t now_seconds) {
    if (!std::isfinite(score)) return score;
    if (facts.exempt || !facts.dated) return score;
    std::int64_t age = std::max<std::int64_t>(0, now_seconds - facts.updated_seconds);
    double freshness = std::clamp(1.0 - std::min(static_cast<double>(age) / kRecencyWindowSeconds, 1.0), 0.0, 1.0);
    return score * (1.0 + kRecencyBoostMax * freshness);
}

double apply_recency_boost(double score, std::string_view metadata, std::string_view updated_at,
                           std::int64_t now_seconds) {
    if (!std::isfinite(score)) return score;
    return apply_recency_boost(score, recency_facts(metadata, updated_at), now_seconds);
}

}  // namespace qs
