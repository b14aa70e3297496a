/*
 * Runs the version parser over accepted and refused texts, then checks the ordering on a list
 * sorted from lowest to highest. Both tests name the text in the failure message, so a failing row
 * can be found.
 */
#include "shell/updates/release_version.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

TEST(ReleaseVersion, ReadsSemanticVersionsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        unsigned long long major, minor, patch;
        std::vector<std::string> pre;
    };
    // In the refused rows the numbers are never compared. These rows cover missing and extra
    // parts, leading zeros, empty or ill-formed identifiers, a leading space and a number too
    // large for 64 bits.
    const Case cases[] = {
        {"0.1.6", true, 0, 1, 6, {}},
        {"v1.2.0", true, 1, 2, 0, {}},
        {"1.2.0-beta.11+build.5", true, 1, 2, 0, {"beta", "11"}},
        {"10.20.30+meta", true, 10, 20, 30, {}},
        {"1.0.0-0.3.7", true, 1, 0, 0, {"0", "3", "7"}},
        {"", false, 0, 0, 0, {}},
        {"1.2", false, 0, 0, 0, {}},
        {"1.2.3.4", false, 0, 0, 0, {}},
        {"01.2.3", false, 0, 0, 0, {}},
        {"1.2.3-", false, 0, 0, 0, {}},
        {"1.2.3-01", false, 0, 0, 0, {}},
        {"1.2.3-be_ta", false, 0, 0, 0, {}},
        {"1.2.3+", false, 0, 0, 0, {}},
        {" 1.2.3", false, 0, 0, 0, {}},
        {"1.2.x", false, 0, 0, 0, {}},
        {"99999999999999999999.0.0", false, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        auto v = parse_release_version(c.text);
        ASSERT_EQ(v.has_value(), c.ok) << c.text;
        // A refused text leaves v empty, so the fields below must not be read.
        if (!c.ok) continue;
        EXPECT_EQ(v->major, c.major) << c.text;
        EXPECT_EQ(v->minor, c.minor) << c.text;
        EXPECT_EQ(v->patch, c.patch) << c.text;
        EXPECT_EQ(v->pre_release, c.pre) << c.text;
    }
}

TEST(ReleaseVersion, OrdersByPrecedence) {
    // Each is lower than the next, as semantic versioning orders them.
    const char* ascending[] = {"0.1.5",      "0.1.6-alpha",  "0.1.6-alpha.1", "0.1.6-alpha.beta",
                               "0.1.6-beta", "0.1.6-beta.2", "0.1.6-beta.11", "0.1.6-rc.1",
                               "0.1.6",      "0.1.7",        "0.2.0",         "0.10.0",
                               "1.0.0",      "1.2.0"};
    // Neighbours are compared in both directions, 13 pairs for 14 versions. The pairs beta.2 with
    // beta.11 and 0.2.0 with 0.10.0 would come out reversed if numbers were compared as text.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        auto lower = *parse_release_version(ascending[i]);
        auto higher = *parse_release_version(ascending[i + 1]);
        EXPECT_EQ(compare_release_versions(lower, higher), std::strong_ordering::less) << ascending[i];
        EXPECT_EQ(compare_release_versions(higher, lower), std::strong_ordering::greater) << ascending[i];
    }
    // Neither the leading "v" nor the build metadata takes part in the comparison.
    EXPECT_EQ(compare_release_versions(*parse_release_version("v0.1.6+other"), *parse_release_version("0.1.6")),
              std::strong_ordering::equal);
}

}  // namespace
}  // namespace qs
