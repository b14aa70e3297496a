#pragma once
// Recently updated notes rank slightly higher in meaning search; current masters do not move.
#include <cstdint>
#include <string_view>

namespace qs {

inline constexpr double kRecencyBoostMax = 0.03;
inline constexpr double kRecencyWindowSeconds = 94'607'997.9264;

// What the boost needs of one note, read once from its metadata and update time.
struct RecencyFacts {
    bool exempt = false;  // a current master keeps its score
    bool dated = false;   // the update time could be read
    std::int64_t updated_seconds = 0;
};
RecencyFacts recency_facts(std::string_view metadata, std::string_view updated_at);

// `now_seconds` is Unix time in whole seconds; `updated_at` is SQLite datetime('now') text.
double apply_recency_boost(double score, std::string_view metadata, std::string_view updated_at,
                           std::int64_t now_seconds);
double apply_recency_boost(double score, const RecencyFacts& facts, std::int64_t now_seconds);

// Parses "%Y-%m-%d %H:%M:%S" or "%Y-%m-%d" (midnight) as UTC; false for anything else.
bool parse_utc_datetime(std::string_view text, std::int64_t& seconds);

}  // namespace qs
