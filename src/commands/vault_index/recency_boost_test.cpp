#include <gtest/gtest.h>

#include <cmath>

#include "commands/vault_index/recency_boost.h"

namespace qs {
namespace {

constexpr std::int64_t kNow = 1'765'800'000;  // 2025-12-15 12:00:00 UTC

TEST(RecencyBoost, FactorFallsFromThreePercentToNothingOverThreeYears) {
    std::int64_t t;
    ASSERT_TRUE(parse_utc_datetime("2025-12-15 12:00:00", t));
    EXPECT_EQ(t, kNow);
    EXPECT_NEAR(apply_recency_boost(0.5, "{}", "2025-12-15 12:00:00", kNow) / 0.5, 1.03, 1e-12);
    EXPECT_NEAR(apply_recency_boost(1.0, "{}", "2099-01-01 00:00:00", kNow), 1.03, 1e-12);
    EXPECT_DOUBLE_EQ(apply_recency_boost(1.0, "{}", "2022-12-15 12:00:00", kNow), 1.0);
    double half = apply_recency_boost(1.0, "{}", "2024-06-16 00:00:00", kNow);
    EXPECT_NEAR(half, 1.015, 0.0002);
    EXPECT_DOUBLE_EQ(apply_recency_boost(-1.0, "{}", "2025-12-15 12:00:00", kNow), -1.03);
    EXPECT_DOUBLE_EQ(apply_recency_boost(0.0, "{}", "2025-12-15 12:00:00", kNow), 0.0);
}

TEST(RecencyBoost, DateFormsAndUnreadableDates) {
    EXPECT_NEAR(apply_recency_boost(1.0, "{}", "  2025-12-15  ", kNow), 1.0 + 0.03 * (1.0 - 43200 / 94607997.9264),
                1e-12);
    for (const char* odd : {"2025-12-15T12:00:00", "15/12/2025", "", "2025-02-30", "2025-12-15 25:00:00"})
        EXPECT_DOUBLE_EQ(apply_recency_boost(1.0, "{}", odd, kNow), 1.0) << odd;
}

TEST(RecencyBoost, CurrentMastersAreExempt) {
    const char* fresh = "2025-12-15 12:00:00";
    const std::pair<const char*, bool> cases[] = {
        {R"({"type":"master","status":"current"})", true},
        {R"({"status":"  current ","type":"MaStEr"})", true},
        {R"({"type":"master","status":"superseded"})", false},
        {R"({"type":"note","status":"current"})", false},
        {R"({"type":"\u006daster","status":"current"})", true},
        {R"(["master","current"])", false},
        {"not json master", false},
    };
    for (auto [meta, exempt] : cases)
        EXPECT_DOUBLE_EQ(apply_recency_boost(1.0, meta, fresh, kNow), exempt ? 1.0 : 1.03) << meta;
    EXPECT_TRUE(std::isnan(apply_recency_boost(std::nan(""), "{}", fresh, kNow)));
}

}  // namespace
}  // namespace qs
