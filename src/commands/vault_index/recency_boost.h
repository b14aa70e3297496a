#pragma once
// Recently updated notes rank slightly higher in meaning search; current masters do not move.
#include <cstdint>
#include <string_view>

namespace qs {

inline constexpr double kRecencyBoostMax = 0.03;
inline constexpr double kRecencyWindowSeconds = 94'607'997.9264;

// `now_seconds` is Unix time in whole seconds; `updated_at` is SQLite datetime('now') text.
double apply_recency_boost(double score, std::string_view metadata, std::string_view updated_at,
                           std::int64_t now_seconds);

// Parses "%Y-%m-%d %H:%M:%S" or "%Y-%m-%d" (midnight) as UTC; false for anything else.
bool parse_utc_datetime(std::string_view text, std::int64_t& seconds);

}  // namespace qs
