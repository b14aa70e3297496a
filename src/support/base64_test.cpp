#include "support/base64.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

TEST(Base64, EncodesAndDecodesEveryLengthOfPadding) {
    struct Case {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {std::string("%PDF-1.7\n\0\xff\x80 end", 16), "JVBERi0xLjcKAP+AIGVuZA=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64_encode(c.bytes), c.text);
        EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, RefusesAllButCanonicalText) {
    for (const char* text : {"YQ", "YQ=", "YQ===", "YR==", "YWJ=", " YWJj", "YWJj ", "YW\nJj", "YW=j", "YWJ!",
                             "YWJj-_==", "not base64!", "===="})
        EXPECT_FALSE(base64_decode(text).has_value()) << text;
}

}  // namespace
}  // namespace qs
