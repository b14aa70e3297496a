#include "support/normalize_key.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

struct KeyCase {
    const char* text;
    const char* key;
};

TEST(NormalizeKey, TrimsWhiteSpaceAndLowersFully) {
    const KeyCase cases[] = {
        {"\xc3\x89"
         "cole",
         "\xc3\xa9"
         "cole"},  // École
        {"\xc3\xa9"
         "cole",
         "\xc3\xa9"
         "cole"},                                                                  // école
        {"\xce\x9f\xce\x94\xce\x9f\xce\xa3", "\xce\xbf\xce\xb4\xce\xbf\xcf\x82"},  // ΟΔΟΣ -> οδος, final sigma
        {"\xce\xa3\xce\x91\xce\xa3 \xce\x9f\xce\xa3",                              // ΣΑΣ ΟΣ
         "\xcf\x83\xce\xb1\xcf\x82 \xce\xbf\xcf\x82"},                             // σας ος
        {"\xc4\xb0", "i\xcc\x87"},                                                 // İ -> i + combining dot above
        {"I", "i"},                                                                // no Turkish dotless i
        {"\xc2\xa0Work\xe3\x80\x80", "work"},                                      // U+00A0 and U+3000 trimmed
        {" \t\n\r\v\f\xc2\x85\xe1\x9a\x80x\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\x9f\xe2\x80\x8a", "x"},
        {"\xe2\x80\x8bSEO\xe2\x80\x8b", "\xe2\x80\x8bseo\xe2\x80\x8b"},  // U+200B is no white space
        {"  Two  Words ", "two  words"},                                 // inner blanks stay
        {"\xef\xbb\xbfX", "\xef\xbb\xbfx"},                              // U+FEFF is no white space
        {"STRASSE \xe1\xba\x9e", "strasse \xc3\x9f"},                    // capital sharp s
        {"", ""},
        {" \xc2\xa0 ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_key(c.text), c.key) << c.text;
}

}  // namespace
}  // namespace qs
