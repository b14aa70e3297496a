#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/vault_files/front_matter.h"

namespace qs {
namespace {

struct SplitCase {
    std::string note;
    bool has_block;
    std::string yaml;
    std::string body;
};

TEST(FrontMatter, SplitRule) {
    const SplitCase cases[] = {
        {"\xEF\xBB\xBF\xEF\xBB\xBF---\ntitle: A\n---\nBody", true, "title: A", "Body"},
        {"--- \ntitle: A\n---\n", false, "", ""},
        {"----\ntitle: A\n---\n", false, "", ""},
        {"---\ntitle: A\n---", false, "", ""},
        {"---\ntitle: A\n---\n", true, "title: A", ""},
        {"---\n---\n", false, "", ""},
        {"---\n\n---\nBody", true, "", "Body"},
        {"---", false, "", ""},
        {"", false, "", ""},
        {"---\r\ntitle: A\r\n---\r\n\r\nBody", true, "title: A", "\r\nBody"},
        {"---\r\ntitle: A\r\n---\r\nText\n---\nMore", true, "title: A\r\n---\r\nText", "More"},
        {"---\r\ntitle: A\r\n---\nBody", true, "title: A\r", "Body"},
        {"---\ntitle: A\r\n---\r\nBody", true, "title: A", "Body"},
        {"# Plain\n---\nx: 1\n---\n", false, "", ""},
    };
    for (const auto& c : cases) {
        auto split = split_front_matter(c.note);
        ASSERT_EQ(split.has_value(), c.has_block) << c.note;
        if (!split) continue;
        EXPECT_EQ(split->yaml, c.yaml) << c.note;
        EXPECT_EQ(split->body, c.body) << c.note;
    }
}

TEST(FrontMatter, ComposeTrimsTheSeams) {
    EXPECT_EQ(compose_note("title: A\n", "\n\nText"), "---\ntitle: A\n---\n\nText");
    EXPECT_EQ(compose_note("title: A\n", " \n\t\n"), "---\ntitle: A\n---\n\n");
    EXPECT_EQ(compose_note("a: 1", "Body\r\nline \n"), "---\na: 1\n---\n\nBody\r\nline \n");
}

struct MetadataCase {
    std::string yaml;
    std::string json;
};

TEST(FrontMatter, MetadataJsonOfCoreSchemaScalars) {
    const MetadataCase cases[] = {
        {"zeta: 1\nalpha: [x, 2]\nok: true", R"({"alpha":["x",2],"ok":true,"zeta":1})"},
        {"date: 2024-01-05\nversion: 2", R"({"date":"2024-01-05","version":2})"},
        {"searchable: False", R"({"searchable":false})"},
        {"searchable: no\nb: yes\nc: on", R"({"b":"yes","c":"on","searchable":"no"})"},
        {"n: .nan\np: .inf\nm: -.Inf", R"({"m":null,"n":null,"p":null})"},
        {"1: a", R"({"1":"a"})"},
        {"version: 007", R"({"version":"007"})"},
        {"f: 1.0\ng: 1e3\nh: .5\ni: -2.5", R"({"f":1.0,"g":1000.0,"h":0.5,"i":-2.5})"},
        {"x: 0x1F\ny: 0o17\nz: 0b101\nw: -12\nv: +3", R"({"v":3,"w":-12,"x":31,"y":15,"z":5})"},
        {"a: ~\nb: null\nc: NULL\nd:", R"({"a":null,"b":null,"c":null,"d":null})"},
        {"a: '12'\nb: \"true\"\nc: !!str 5\nd: !!int '7'", R"({"a":"12","b":"true","c":"5","d":7})"},
        {"a: !custom value\nb: !thing [1]", R"({"a":{"!custom":"value"},"b":{"!thing":[1]}})"},
        {"base: &b {x: 1}\ncopy: *b", R"({"base":{"x":1},"copy":{"x":1}})"},
        {"true: a\n2.5: b", R"({"2.5":"b","true":"a"})"},
        {"1: a\n'1': b", R"({"1":"b"})"},
        {"B: 1\na: 2\n\xC3\xA9: 3\n_: 4", "{\"B\":1,\"_\":4,\"a\":2,\"\xC3\xA9\":3}"},
        {"big: 18446744073709551615\nneg: -9223372036854775808",
         R"({"big":18446744073709551615,"neg":-9223372036854775808})"},
        {"title: |\n  Line one\n  Line two\n", R"({"title":"Line one\nLine two\n"})"},
        {"", "null"},
        {"# only a comment", "null"},
        {"- a\n- b", R"(["a","b"])"},
        {"just text", R"("just text")"},
        {"title: A\ntitle: B", "{}"},
        {"bad: [", "{}"},
    };
    for (const auto& c : cases) {
        auto json = build_metadata_json("---\n" + c.yaml + "\n---\nBody");
        ASSERT_TRUE(json.ok()) << c.yaml << ": " << json.error();
        EXPECT_EQ(json.value(), c.json) << c.yaml;
    }
    EXPECT_EQ(build_metadata_json("No block here").value(), "{}");
}

TEST(FrontMatter, KeysThatCannotBecomeJsonKeys) {
    const MetadataCase cases[] = {
        {"~: a", "Could not convert metadata: key must be a string"},
        {"? [a, b]\n: c", "Could not convert metadata: key must be a string"},
        {".nan: a", "Could not convert metadata: float key must be finite (got NaN or +/-inf)"},
        {"outer:\n  .inf: x", "Could not convert metadata: float key must be finite (got NaN or +/-inf)"},
    };
    for (const auto& c : cases) {
        auto json = build_metadata_json("---\n" + c.yaml + "\n---\n");
        ASSERT_FALSE(json.ok()) << c.yaml;
        EXPECT_EQ(json.error(), c.json) << c.yaml;
    }
}

TEST(FrontMatter, ReaderProblemsCarryTheirPosition) {
    const MetadataCase cases[] = {
        {"title: A\ntitle: B", "duplicate entry with key \"title\" at line 2 column 1"},
        {"a: 1\n5: x\n5: y", "duplicate entry with key 5 at line 3 column 1"},
        {"true: 1\nTrue: 2", "duplicate entry with key `true` at line 2 column 1"},
        {"~: 1\nnull: 2", "duplicate entry with null key at line 2 column 1"},
        {"outer:\n  x: 1\n  x: 2", "duplicate entry with key \"x\" at line 3 column 3"},
        {"{a: 1, a: 2}", "duplicate entry with key \"a\" at line 1 column 8"},
        {"a: 1\n---\nb: 2", "deserializing from YAML containing more than one document is not supported"},
        // The YAML library would never return from this directive line.
        {"a: 1\n%x\xE1\n", "stream did not contain valid UTF-8"},
        {"title: caf\xE9", "stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) {
        auto value = read_yaml(c.yaml);
        ASSERT_FALSE(value.ok()) << c.yaml;
        EXPECT_EQ(value.error(), c.json) << c.yaml;
    }
    auto unclosed = read_yaml("a: [\n");
    ASSERT_FALSE(unclosed.ok());
    EXPECT_NE(unclosed.error().find(" at line "), std::string::npos) << unclosed.error();
}

// Anchors that multiply one another would build an enormous tree; the reader stops first.
TEST(FrontMatter, AliasExpansionIsBounded) {
    std::string yaml = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
    std::string previous = "a";
    for (char name = 'b'; name <= 'h'; ++name) {
        yaml += std::string(1, name) + ": &" + name + " [";
        for (int i = 0; i < 10; ++i) yaml += (i ? ", *" : "*") + previous;
        yaml += "]\n";
        previous = std::string(1, name);
    }
    auto value = read_yaml(yaml);
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.error().rfind("repetition limit exceeded", 0), 0u) << value.error();
    EXPECT_EQ(build_metadata_json("---\n" + yaml + "---\n").value(), "{}");
}

struct WriteCase {
    YamlValue value;
    std::string yaml;
};

YamlValue map(std::vector<std::pair<std::string, YamlValue>> entries) {
    YamlValue m = YamlValue::mapping();
    for (auto& [k, v] : entries) m.set(k, std::move(v));
    return m;
}
YamlValue text(const char* s) { return YamlValue::text(s); }

TEST(FrontMatter, WriterLayout) {
    const WriteCase cases[] = {
        {map({{"title", text("Plan")}, {"version", YamlValue::unsigned_integer(3)}}), "title: Plan\nversion: 3\n"},
        {map({{"tags", YamlValue::sequence({text("a"), text("b c")})}}), "tags:\n- a\n- b c\n"},
        {map({{"tags", YamlValue::sequence()}, {"extra", YamlValue::mapping()}}), "tags: []\nextra: {}\n"},
        {map({{"a", text("true")}, {"b", text("12")}, {"c", text("1.5")}, {"d", text("null")}, {"e", text("")}}),
         "a: 'true'\nb: '12'\nc: '1.5'\nd: 'null'\ne: ''\n"},
        {map({{"a", text("007")}, {"b", text("yes")}, {"c", text("2024-01-05")}}), "a: 007\nb: 'yes'\nc: 2024-01-05\n"},
        {map({{"a", text("x: y")}, {"b", text("#tag")}, {"c", text("it's")}, {"d", text(" lead")}}),
         "a: 'x: y'\nb: '#tag'\nc: it's\nd: ' lead'\n"},
        {map({{"a", text("one\ntwo")}, {"b", text("end\n")}}), "a: |-\n  one\n  two\nb: |\n  end\n"},
        {map({{"a", text("tab\there")}, {"b", text("cr\r\n")}}), "a: \"tab\\there\"\nb: \"cr\\r\\n\"\n"},
        {map({{"f", YamlValue::floating(1.0)}, {"n", YamlValue::floating(NAN)}, {"i", YamlValue::floating(-INFINITY)}}),
         "f: 1.0\nn: .nan\ni: -.inf\n"},
        {map({{"s", YamlValue::boolean(false)}, {"z", YamlValue::null()}, {"m", YamlValue::signed_integer(-4)}}),
         "s: false\nz: null\nm: -4\n"},
        {map({{"outer", map({{"x", YamlValue::unsigned_integer(1)}, {"y", YamlValue::sequence({text("q")})}})}}),
         "outer:\n  x: 1\n  y:\n  - q\n"},
        {map({{"list",
               YamlValue::sequence({map({{"a", text("1x")}, {"b", text("2y")}}), YamlValue::sequence({text("n")})})}}),
         "list:\n- a: 1x\n  b: 2y\n- - n\n"},
        {map({{"t", YamlValue::tagged("!custom", text("v"))}}), "t: !custom v\n"},
    };
    for (const auto& c : cases) {
        auto yaml = write_yaml(c.value);
        ASSERT_TRUE(yaml.ok()) << yaml.error();
        EXPECT_EQ(yaml.value(), c.yaml);
        // What the writer gives reads back as the same value.
        auto back = read_yaml(yaml.value());
        ASSERT_TRUE(back.ok()) << yaml.value() << ": " << back.error();
        if (c.value.find("n") && c.value.find("n")->kind() == YamlValue::Kind::Float) continue;  // NaN never equals
        EXPECT_TRUE(back.value() == c.value) << yaml.value();
    }
}

// Every text the writer gives reads back as the same text, keys and list items included.
TEST(FrontMatter, WrittenTextsReadBackUnchanged) {
    const char* texts[] = {"",
                           " ",
                           "\n",
                           "\n x",
                           "a\n \nb",
                           "a\n\t\nb",
                           "end \nx",
                           "x\n  ",
                           "it''s",
                           "'",
                           "''''",
                           "- x",
                           "? x",
                           ": x",
                           "x:",
                           "#",
                           "a #b",
                           "a# b",
                           "\t",
                           "line\r\nnext",
                           "\xEF\xBB\xBF"
                           "bom",
                           "yes",
                           "No",
                           "~",
                           "0x1F",
                           "1e3",
                           "-.inf",
                           "---",
                           "...",
                           "%x",
                           "@x",
                           "`x",
                           "|",
                           ">",
                           "*a",
                           "&a",
                           "!t",
                           "[x]",
                           "{x}",
                           "a, b",
                           "\xC3\xA9",
                           "\xE2\x80\xA8",
                           "\\",
                           "\"q\"",
                           "a: b: c",
                           "two\nlines\n\n",
                           "why? not\nkey:\t- value"};
    for (const char* t : texts) {
        YamlValue m = YamlValue::mapping();
        m.set("k", YamlValue::text(t));
        m.set(t, YamlValue::sequence({YamlValue::text(t), map({{t, YamlValue::text(t)}})}));
        auto yaml = write_yaml(m);
        ASSERT_TRUE(yaml.ok()) << t;
        auto back = read_yaml(yaml.value());
        ASSERT_TRUE(back.ok()) << yaml.value() << back.error();
        EXPECT_TRUE(back.value() == m) << "[" << t << "]\n" << yaml.value();
    }
}

TEST(FrontMatter, QuotedScalarsDecode) {
    // More escaped quotes than the library's decoder keeps in its first chunk list.
    const std::string quotes(20, '\''), escaped(40, '\'');
    const MetadataCase cases[] = {
        {"k: '" + escaped + "'", R"({"k":")" + quotes + "\"}"},
        {"k: '" + escaped + "\n  " + escaped + "'", R"({"k":")" + quotes + " " + quotes + "\"}"},
        {"k: 'a''''b'", R"({"k":"a''b"})"},
        {"k: ''''''", R"({"k":"''"})"},
        {"k: 'x''y'", R"({"k":"x'y"})"},
        {"k: 'one\n  two'", R"({"k":"one two"})"},
        {"k: ' a''b  \n\n   \n  c''''d\t\n  e '", R"({"k":" a'b\n\nc''d e "})"},
        {"k: \"tab\\tq\\\"\"", R"({"k":"tab\tq\""})"},
    };
    for (const auto& c : cases) EXPECT_EQ(build_metadata_json("---\n" + c.yaml + "\n---\n").value(), c.json) << c.yaml;
}

// Every case of the public YAML test suite, as the front matter of a note, gives the metadata it
// gave when it was recorded: a change of the YAML reader must not change what notes read as.
TEST(FrontMatter, YamlTestSuiteCasesKeepTheirMetadata) {
    const std::string dir = std::string(QS_SOURCE_DIR) + "/";
    std::ifstream recorded(dir + "src/commands/vault_files/testdata/yaml_test_suite_metadata.tsv", std::ios::binary);
    ASSERT_TRUE(recorded) << "the recorded metadata is missing";
    std::size_t cases = 0;
    for (std::string line; std::getline(recorded, line); ++cases) {
        std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        std::string name = line.substr(0, tab);
        std::ifstream in(dir + "fuzz/corpus/index_text/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        std::stringstream note;
        note << in.rdbuf();
        auto json = build_metadata_json(note.str());
        EXPECT_EQ(json.ok() ? json.value() : "! " + json.error(), line.substr(tab + 1)) << name;
    }
    EXPECT_EQ(cases, 402u);
}

TEST(FrontMatter, RemovingAKeyMovesTheLastIntoItsPlace) {
    auto value = read_yaml("title: A\ndomain: d\ntype: note\ndate: x\n");
    ASSERT_TRUE(value.ok());
    value->remove("title");
    EXPECT_EQ(write_yaml(value.value()).value(), "date: x\ndomain: d\ntype: note\n");
    value->set("type", text("master"));
    value->set("new", text("n"));
    EXPECT_EQ(write_yaml(value.value()).value(), "date: x\ndomain: d\ntype: master\nnew: n\n");
}

}  // namespace
}  // namespace qs
