// Tables for the small rules that the classifying commands share.
#include <gtest/gtest.h>

#include "commands/vault/master/master_documents.h"
#include "commands/vault/notes/front_matter_date.h"
#include "commands/vault/notes/metadata_json.h"
#include "commands/vault/notes/title_stem.h"

namespace qs {
namespace {

// A dropped character does not end a run of separators: in "a - ! - b" the ! vanishes and the
// whole run gives one dash. Separators at either end leave nothing, and a vertical tab is dropped
// rather than turned into a dash, so feed and vt join.
TEST(TitleStem, SlugsOfTitles) {
    const std::pair<std::string, std::string> cases[] = {
        {"Q3 Plan", "q3-plan"},
        {"  Hello, World!  ", "hello-world"},
        {"a - ! - b", "a-b"},
        {"Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu", "caf-dj-vu"},
        {"!!!", "note"},
        {"", "note"},
        {"--_ lead", "lead"},
        {"tab\tline\nfeed\x0b"
         "vt",
         "tab-line-feedvt"},
        {"x\xE2\x80\x83y", "xy"},
        {"Trailing___", "trailing"},
    };
    for (const auto& [title, stem] : cases) EXPECT_EQ(title_to_file_stem(title), stem) << title;
}

TEST(FrontMatterDate, FillsOnlyMissingOrBlankDates) {
    std::string today = today_utc_date();
    ASSERT_EQ(today.size(), 10u);
    struct Case {
        std::string yaml;
        std::string expected;
    };
    // A missing date goes last, while an empty, blank or null one is filled where it stands. A
    // number or a list counts as present and is kept, though [a] comes back in block form.
    const Case cases[] = {
        {"title: A\n", "title: A\ndate: " + today + "\n"},
        {"date: ''\ntitle: A\n", "date: " + today + "\ntitle: A\n"},
        {"date: '   '\n", "date: " + today + "\n"},
        {"date:\n", "date: " + today + "\n"},
        {"date: 5\n", "date: 5\n"},
        {"date: 2020-01-01\n", "date: 2020-01-01\n"},
        {"date: [a]\n", "date:\n- a\n"},
    };
    for (const auto& c : cases) {
        auto v = read_yaml(c.yaml);
        ASSERT_TRUE(v.ok()) << v.error();
        ensure_front_matter_date(*v);
        EXPECT_EQ(*write_yaml(*v), c.expected) << c.yaml;
    }
}

TEST(MetadataJson, ObjectsBecomeSortedMappingsKindByKind) {
    auto j = parse_metadata_json(R"({"zeta":1,"alpha":[-2,2.5,"x",null,true],"mid":{"b":1,"a":2}})");
    ASSERT_TRUE(j.ok()) << j.error();
    // Keys are sorted at each level, so mid also lists a before b, while the array keeps its
    // order.
    EXPECT_EQ(*write_yaml(json_to_front_matter(*j)),
              "alpha:\n- -2\n- 2.5\n- x\n- null\n- true\nmid:\n  a: 2\n  b: 1\nzeta: 1\n");
    auto bad = parse_metadata_json("{title:");
    ASSERT_FALSE(bad.ok());
    // A result of 0 means the message starts with this text; the parser's own detail after it is
    // left open.
    EXPECT_EQ(bad.error().rfind("Invalid metadata JSON: ", 0), 0u) << bad.error();
}

TEST(MasterKeys, FromJsonAndYaml) {
    struct Case {
        std::string json;
        std::optional<std::string> key;
    };
    // Category wins once trimmed, and domain is used when category is blank or not a string. A
    // top-level array has no key.
    const Case cases[] = {
        {R"({"category":" Finance "})", "Finance"},  {R"({"category":"   ","domain":" Legal "})", "Legal"},
        {R"({"category":5,"domain":"Ops"})", "Ops"}, {R"({"category":null})", std::nullopt},
        {R"(["category"])", std::nullopt},
    };
    for (const auto& c : cases) {
        auto j = parse_metadata_json(c.json);
        ASSERT_TRUE(j.ok());
        EXPECT_EQ(master_key_from_json(*j), c.key) << c.json;
        std::string yaml_key = master_key_from_yaml(json_to_front_matter(*j));
        // The YAML reader reports a missing key as an empty string where the JSON reader gives
        // nullopt.
        EXPECT_EQ(yaml_key, c.key.value_or("")) << c.json;
    }
    EXPECT_EQ(master_key_from_yaml(*read_yaml("category: !x Finance\n")), "Finance");
}

TEST(MasterKeys, FilingFolderOfClassifiedNotes) {
    struct Case {
        std::string parent;
        std::optional<std::string> key;
        std::string expected;
    };
    // Only the last folder of the parent is compared with the key, ignoring ASCII case:
    // Archive/research stays for Research, but Finance/Reports moves to finance. É and é count as
    // different, so that note moves too.
    const Case cases[] = {
        {"", std::nullopt, "a.md"},
        {"Projects", std::nullopt, "Projects/a.md"},
        {"", "Research", "Research/a.md"},
        {"Archive/research", "Research", "Archive/research/a.md"},
        {"Projects", "Research", "Research/a.md"},
        {"Finance/Reports", "finance", "finance/a.md"},
        {"Finance", "finance", "Finance/a.md"},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9/a.md"},
    };
    for (const auto& c : cases) EXPECT_EQ(classified_note_path(c.parent, c.key, "a.md"), c.expected) << c.parent;
}

TEST(MasterKeys, TouchedPathsAreNormalisedOnce) {
    // A leading space, backslashes and leading slashes are normalised, and what is then empty is
    // dropped. A doubled slash inside or a slash at the end stays. The first appearance sets the
    // order.
    EXPECT_EQ(dedupe_touched_paths({" \\Notes\\a.md", "Notes/a.md", "", "//", "Notes/b.md", "Notes//c.md/"}),
              (std::vector<std::string>{"Notes/a.md", "Notes/b.md", "Notes//c.md/"}));
}

}  // namespace
}  // namespace qs
