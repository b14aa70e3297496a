#include <gtest/gtest.h>

#include "commands/vault_index/embedding_text.h"

namespace qs {
namespace {

TEST(NumberArray, ReadsJsonArraysOfNumbers) {
    struct Case {
        const char* text;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"[]", {}},
        {" [1, -2.5,3e2 ,0]\n", {1, -2.5, 300, 0}},
        {"[-0,1E-2,1e-400]", {-0.0, 0.01, 0.0}},
        {"[0.1,0.7697224577336219]", {0.1, 0.7697224577336219}},
    };
    for (const auto& c : cases) {
        auto r = parse_number_array(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        EXPECT_EQ(*r, c.values) << c.text;
    }
}

TEST(NumberArray, FaultsNameWhatWasFoundAndWhere) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  ", "EOF while parsing a value at line 1 column 2"},
        {"{}", "invalid type: map, expected a sequence at line 1 column 0"},
        {"null", "invalid type: null, expected a sequence at line 1 column 4"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"\"a\\\"b\"", "invalid type: string \"a\\\"b\", expected a sequence at line 1 column 6"},
        {"5", "invalid type: integer `5`, expected a sequence at line 1 column 1"},
        {"2.50", "invalid type: floating point `2.5`, expected a sequence at line 1 column 4"},
        {"x", "expected value at line 1 column 1"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[1]x", "trailing characters at line 1 column 4"},
        {"[\"a\"]", "invalid type: string \"a\", expected f64 at line 1 column 4"},
        {"[1,true]", "invalid type: boolean `true`, expected f64 at line 1 column 7"},
        {"[null]", "invalid type: null, expected f64 at line 1 column 5"},
        {"[[1]]", "invalid type: sequence, expected f64 at line 1 column 1"},
        {"[01]", "invalid number at line 1 column 3"},
        {"[1.]", "invalid number at line 1 column 4"},
        {"[.5]", "expected value at line 1 column 2"},
        {"[-]", "invalid number at line 1 column 3"},
        {"[1e999]", "number out of range at line 1 column 6"},
        {"[NaN]", "expected value at line 1 column 2"},
        {"[1,\n x]", "expected value at line 2 column 2"},
    };
    for (auto [text, message] : cases) {
        auto r = parse_number_array(text);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error(), message) << text;
    }
}

TEST(NumberArray, ExactLengthReaderTakesOnlyWellFormedVectors) {
    double out[3];
    EXPECT_TRUE(parse_number_array_exact("[1,2,3]", out, 3));
    EXPECT_EQ(out[2], 3.0);
    EXPECT_TRUE(parse_number_array_exact(" [ 1 , 2 , 3 ] ", out, 3));
    for (const char* bad : {"[1,2]", "[1,2,3,4]", "[1,2,inf]", "[1,2,.5]", "[1,2,3", "not json", "[1,2,\"3\"]"})
        EXPECT_FALSE(parse_number_array_exact(bad, out, 3)) << bad;
}

TEST(NumberArray, StorageTextIsCompactShortestRoundTrip) {
    EXPECT_EQ(number_array_text({0.5, 1.0, -2.0, 0.1, 1e-7}), "[0.5,1.0,-2.0,0.1,1e-07]");
    std::vector<double> values = {0.1 + 0.2, 1.0 / 3.0, -123456.789};
    auto back = parse_number_array(number_array_text(values));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, values);
}

}  // namespace
}  // namespace qs
