#include "support/strict_json.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

// A small record family shaped like the catalogue payloads: a required list of items, each with
// one required text, an optional text, an optional list of texts and an optional switch.
struct Item {
    std::string label;
    std::string note;
    std::vector<std::string> tags;
    std::optional<bool> flag;
};

Result<Item> read_item(StrictJsonReader& r) {
    static constexpr RecordField fields[] = {{"label", true}, {"note"}, {"tags"}, {"flag"}};
    Item item;
    QS_CHECK(r.read_record("struct Item", fields, [&](std::size_t i) -> Status {
        switch (i) {
            case 0: {
                QS_TRY(v, r.read_string());
                item.label = std::move(v);
                return ok_status();
            }
            case 1: {
                QS_TRY(v, r.read_string());
                item.note = std::move(v);
                return ok_status();
            }
            case 2: {
                QS_TRY(v, r.read_string_list());
                item.tags = std::move(v);
                return ok_status();
            }
            default: {
                QS_TRY(v, r.read_optional_bool());
                item.flag = v;
                return ok_status();
            }
        }
    }));
    return item;
}

Result<std::vector<Item>> parse_payload(std::string_view text) {
    return read_strict_json(text, [](StrictJsonReader& r) -> Result<std::vector<Item>> {
        static constexpr RecordField fields[] = {{"items", true}};
        std::vector<Item> items;
        QS_CHECK(r.read_record("struct Payload", fields, [&](std::size_t) -> Status {
            return r.read_array("a sequence", [&]() -> Status {
                QS_TRY(item, read_item(r));
                items.push_back(std::move(item));
                return ok_status();
            });
        }));
        return items;
    });
}

struct FaultCase {
    std::string text;
    std::string message;  // empty: the text is valid
};

TEST(StrictJson, RecordPayloadFaultsNameTheProblemAndItsPosition) {
    const FaultCase cases[] = {
        {R"({"items":[{"label":"a"}]})", ""},
        {"\n {\"items\" : [ ]}\n\t ", ""},
        {R"({"extra":{"a":[1,2.5,{"b":null}],"c":"x"},"items":[{"label":"a","id":3,"sortOrder":1}]})", ""},
        {R"({"items":[{"label":"a","flag":null}]})", ""},
        {R"({"items":[{"note":"x"}]})", "missing field `label` at line 1 column 22"},
        {R"({})", "missing field `items` at line 1 column 2"},
        {R"({"items":[{"Label":"a"}]})", "missing field `label` at line 1 column 23"},
        {R"({"items":[{"label":null}]})", "invalid type: null, expected a string at line 1 column 23"},
        {R"({"items":[{"label":5}]})", "invalid type: integer `5`, expected a string at line 1 column 20"},
        {R"({"items":[{"label":-31}]})", "invalid type: integer `-31`, expected a string at line 1 column 22"},
        {R"({"items":[{"label":2.5}]})", "invalid type: floating point `2.5`, expected a string at line 1 column 22"},
        {R"({"items":[{"label":true}]})", "invalid type: boolean `true`, expected a string at line 1 column 23"},
        {R"({"items":[{"label":[1]}]})", "invalid type: sequence, expected a string at line 1 column 19"},
        {R"({"items":[{"label":{}}]})", "invalid type: map, expected a string at line 1 column 19"},
        {R"({"items":[{"label":"a","note":null}]})", "invalid type: null, expected a string at line 1 column 34"},
        {R"({"items":[{"label":"a","tags":null}]})", "invalid type: null, expected a sequence at line 1 column 34"},
        {R"({"items":[{"label":"a","tags":["x",2]}]})",
         "invalid type: integer `2`, expected a string at line 1 column 36"},
        {R"({"items":[{"label":"a","flag":1}]})", "invalid type: integer `1`, expected a boolean at line 1 column 31"},
        {R"({"items":[{"label":"a","flag":"true"}]})",
         "invalid type: string \"true\", expected a boolean at line 1 column 36"},
        {R"({"items":[{"label":"a","label":"b"}]})", "duplicate field `label` at line 1 column 30"},
        {R"({"x":1,"x":2,"items":[]})", "duplicate field `x` at line 1 column 10"},
        {R"({"x":{"a":1,"a":2},"items":[]})", "duplicate field `a` at line 1 column 15"},
        {R"({"items":5})", "invalid type: integer `5`, expected a sequence at line 1 column 10"},
        {"{\n  \"items\": 5\n}", "invalid type: integer `5`, expected a sequence at line 2 column 12"},
        {R"({"items":[5]})", "invalid type: integer `5`, expected struct Item at line 1 column 11"},
        {R"([])", "invalid type: sequence, expected struct Payload at line 1 column 0"},
        {R"(null)", "invalid type: null, expected struct Payload at line 1 column 4"},
        {R"({"items":[]} x)", "trailing characters at line 1 column 14"},
        {R"({"items":[]}{})", "trailing characters at line 1 column 13"},
        {"{\"items\":[]}\n,", "trailing characters at line 2 column 1"},
        {R"({"items":[)", "EOF while parsing a list at line 1 column 10"},
        {R"({"items":[{"label":"a"})", "EOF while parsing a list at line 1 column 23"},
        {R"({"items":[{"label":"a"}])", "EOF while parsing an object at line 1 column 24"},
        {R"({"items":[{"label":"a")", "EOF while parsing an object at line 1 column 22"},
        {R"({"items":[{"label":"a)", "EOF while parsing a string at line 1 column 21"},
        {R"({"items":)", "EOF while parsing a value at line 1 column 9"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"x", "expected value at line 1 column 1"},
        {R"({"x":nul,"items":[]})", "expected ident at line 1 column 9"},
        {R"({"x":+1,"items":[]})", "expected value at line 1 column 6"},
        {R"({"x":01,"items":[]})", "invalid number at line 1 column 7"},
        {R"({"x":1.,"items":[]})", "invalid number at line 1 column 8"},
        {R"({"x":1e400,"items":[]})", "number out of range at line 1 column 10"},
        {R"({"items":[],})", "trailing comma at line 1 column 13"},
        {R"({"items":[{"label":"a",}]})", "trailing comma at line 1 column 24"},
        {R"({"items" []})", "expected `:` at line 1 column 10"},
        {R"({items:[]})", "key must be a string at line 1 column 2"},
        {R"({"items":[] "x":1})", "expected `,` or `}` at line 1 column 13"},
        {R"({"items":[{"label":"\q"}]})", "invalid escape at line 1 column 22"},
        {"{\"items\":[{\"label\":\"a\tb\"}]}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 22"},
        {R"({"items":[{"label":"\ud83dx"}]})", "lone leading surrogate in hex escape at line 1 column 26"},
        {R"({"items":[{"label":"\ude00"}]})", "invalid unicode code point at line 1 column 26"},
        {"{\"items\":[{\"label\":\"a\xff\"}]}", "invalid unicode code point at line 1 column 22"},
        {"{\"x\":" + std::string(200, '[') + std::string(200, ']') + ",\"items\":[]}",
         "recursion limit exceeded at line 1 column 132"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_payload(c.text);
        if (c.message.empty()) {
            EXPECT_TRUE(parsed.ok()) << c.text << " -> " << (parsed.ok() ? "" : parsed.error());
        } else {
            ASSERT_FALSE(parsed.ok()) << c.text;
            EXPECT_EQ(parsed.error(), c.message) << c.text;
        }
    }
}

TEST(StrictJson, RecordValuesAreReadAsWritten) {
    const auto parsed =
        parse_payload(R"({"items":[{"tags":["x","y"],"label":"\u00e9\ud83d\ude00\n\"\/\\","flag":false,"note":"n"},)"
                      R"({"label":"b","flag":null}]})");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    ASSERT_EQ(parsed->size(), 2u);
    const Item& first = parsed->at(0);
    EXPECT_EQ(first.label, "\xc3\xa9\xf0\x9f\x98\x80\n\"/\\");
    EXPECT_EQ(first.note, "n");
    EXPECT_EQ(first.tags, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(first.flag, std::optional<bool>(false));
    const Item& second = parsed->at(1);
    EXPECT_EQ(second.label, "b");
    EXPECT_TRUE(second.note.empty());
    EXPECT_TRUE(second.tags.empty());
    EXPECT_FALSE(second.flag.has_value());
}

TEST(StrictJson, StringListTexts) {
    const FaultCase cases[] = {
        {R"( ["seo", "email"] )", ""},
        {R"([])", ""},
        {R"(["a",])", "trailing comma at line 1 column 6"},
        {R"("a")", "invalid type: string \"a\", expected a sequence at line 1 column 3"},
        {R"(null)", "invalid type: null, expected a sequence at line 1 column 4"},
        {R"({"a":1})", "invalid type: map, expected a sequence at line 1 column 0"},
        {R"(["a"] x)", "trailing characters at line 1 column 7"},
        {R"([null])", "invalid type: null, expected a string at line 1 column 5"},
        {R"(["a" "b"])", "expected `,` or `]` at line 1 column 6"},
        {R"([)", "EOF while parsing a list at line 1 column 1"},
        {R"([,"a"])", "expected value at line 1 column 2"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_strict_string_list(c.text);
        if (c.message.empty()) {
            EXPECT_TRUE(parsed.ok()) << c.text << " -> " << (parsed.ok() ? "" : parsed.error());
        } else {
            ASSERT_FALSE(parsed.ok()) << c.text;
            EXPECT_EQ(parsed.error(), c.message) << c.text;
        }
    }
    EXPECT_EQ(parse_strict_string_list(R"( ["seo", "email"] )").value(), (std::vector<std::string>{"seo", "email"}));
}

TEST(StrictJson, NumbersAndAnyValues) {
    auto numbers = parse_strict_number_list("[1, -2.5e3, 1e-400, 0.5E+1, 18446744073709551616]");
    ASSERT_TRUE(numbers.ok()) << numbers.error();
    EXPECT_EQ(numbers.value(), (std::vector<double>{1, -2500, 0, 5, 18446744073709551616.0}));
    const FaultCase faults[] = {
        {"[1, -2.5e3, 1e400]", "number out of range at line 1 column 17"},
        {R"(["1"])", "invalid type: string \"1\", expected f64 at line 1 column 4"},
        {"[-]", "invalid number at line 1 column 3"},
        {"[1e]", "invalid number at line 1 column 4"},
    };
    for (const auto& c : faults) {
        const auto parsed = parse_strict_number_list(c.text);
        ASSERT_FALSE(parsed.ok()) << c.text;
        EXPECT_EQ(parsed.error(), c.message) << c.text;
    }

    auto id = read_strict_json(" 42 ", [](StrictJsonReader& r) { return r.read_i64(); });
    ASSERT_TRUE(id.ok());
    EXPECT_EQ(id.value(), 42);
    auto fractional_id = read_strict_json("4.5", [](StrictJsonReader& r) { return r.read_i64(); });
    ASSERT_FALSE(fractional_id.ok());
    EXPECT_EQ(fractional_id.error(), "invalid type: floating point `4.5`, expected i64 at line 1 column 3");

    auto value = parse_strict_json_value(R"( {"a":[1,-2,2.5,true,null,"s"],"b":{}} )");
    ASSERT_TRUE(value.ok()) << value.error();
    EXPECT_EQ(json_text(value.value()), R"({"a":[1,-2,2.5,true,null,"s"],"b":{}})");

    auto repeated = parse_strict_json_value(R"({"a":1,"a":2})");
    ASSERT_FALSE(repeated.ok());
    EXPECT_EQ(repeated.error(), "duplicate field `a` at line 1 column 10");
}

}  // namespace
}  // namespace qs
