#include "support/safe_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_dir.h"

namespace qs {
namespace {

TEST(ReadFileTextWithin, AnswersNoneForMoreThanTheLimitAndReadsNoFurther) {
    testing::TempDir dir;
    struct Case {
        std::string content;
        std::size_t limit;
        std::optional<std::string> text;  // none: over the limit
        std::string failure;
    } cases[] = {
        {"abcd", 4, "abcd", ""},
        {"abcde", 4, std::nullopt, ""},
        {"", 0, "", ""},
        {"a", 0, std::nullopt, ""},
        {"\xff\xfe", 4, std::nullopt, "stream did not contain valid UTF-8"},
        // Over the limit is answered before the text is checked: the bytes past it are not read.
        {"abcd\xff", 4, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        auto path = dir.path() / "f.md";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        auto read = read_file_text_within(path, c.limit);
        if (!c.failure.empty()) {
            ASSERT_FALSE(read.ok()) << c.content;
            EXPECT_EQ(read.error(), c.failure);
            continue;
        }
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, c.text) << c.content << " within " << c.limit;
    }
}

TEST(ReadFileTextWithin, HoldsForAFileWhoseReportedSizeIsNotItsContent) {
    // Files under /proc report a size of 0 but have content: a checked size promises nothing.
    auto small = read_file_text_within("/proc/self/status", 8);
    ASSERT_TRUE(small.ok()) << small.error();
    EXPECT_EQ(*small, std::nullopt);
    auto whole = read_file_text_within("/proc/self/status", 1 << 20);
    ASSERT_TRUE(whole.ok()) << whole.error();
    ASSERT_TRUE(whole->has_value());
    EXPECT_NE((*whole)->find("Name:"), std::string::npos);
}

}  // namespace
}  // namespace qs
