/*
 * Drives the two Markdown import commands through the command harness, on real temporary
 * directories. One directory holds the source files and another is the destination vault; both are
 * filled again before each test, so the tests do not depend on one another. A test sends one or
 * more imports, then checks the answer (the vault-relative paths written, or a single message)
 * against what is on disk, because a refused import must leave nothing behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/vault/test_support/index_rows.h"
#include "testing/command_harness.h"
#include "testing/temp_vault.h"

namespace qs {
namespace {

using qs::testing::TempVault;
using ::testing::HasSubstr;

// The arguments go in under their JSON names, so a test covers the reading of the arguments as
// well as the import itself.
testing::Answer import_external(const TempVault& v, const std::string& dest, const std::vector<std::string>& sources) {
    return testing::call("import_external_markdown_files",
                         {{"vaultRoot", v.root()}, {"destParentRelative", dest}, {"sourcePaths", sources}});
}

// Takes raw JSON instead of PastedMarkdownFile values, so that tests can send items that would not
// fit the struct: missing fields, wrong types, extra fields or plain arrays.
testing::Answer import_pasted(const TempVault& v, const std::string& dest, const Json& files) {
    return testing::call("import_pasted_markdown_files",
                         {{"vaultRoot", v.root()}, {"destParentRelative", dest}, {"files", files}});
}

class Imports : public ::testing::Test {
protected:
    void SetUp() override {
        outside.write("a.md", "# A\n");
        outside.write("Plan.MD", "plan");
        outside.write("empty.md", "");
        // The editor counts UTF-16 code units of the body: "𝄞" is two, "é" one; front matter none.
        outside.write("limit.md", "---\ntitle: L\n---\n\n" + std::string(499'998, 'x') + "\xF0\x9D\x84\x9E");
        // There is no front matter here, so everything counts: 499,999 + 1 + 1 = 500,001 units,
        // one over the limit. The body of limit.md comes to 499,998 + 2 = 500,000 and is still
        // accepted.
        outside.write("long.md", std::string(499'999, 'x') + "\xC3\xA9\xC3\xA9");
        // One byte more than 2 * 1024 * 1024 = 2,097,152, the smallest size that breaks the 2 MB
        // rule.
        outside.write("over.md", std::string(2'097'153, 'x'));
        // A lone E9 byte is "é" in Latin-1, but in UTF-8 it opens a three-byte sequence that never
        // follows, so the file is not valid text.
        outside.write("latin1.md", "caf\xE9");
        outside.write("old..2.md", "dots");
        outside.write("notes.txt", "text");
        outside.write("other/a.md", "second a");
        // A directory with a Markdown name shows that the extension alone does not make something
        // a source.
        outside.mkdir("folder.md");
        vault.mkdir("Projects/2024");
        vault.write("file.md", "note");
    }
    std::string out(const std::string& name) const { return outside.path(name).string(); }
    TempVault outside;
    TempVault vault;
};

TEST_F(Imports, ExternalFilesTakeFreeNamesAndAreIndexed) {
    // The spaces and outer slashes of the destination are dropped, as are the spaces around the
    // second source. Nine sources give five notes: the missing file, the folder, the text file and
    // the blank path are passed over without an error.
    auto a = import_external(vault, " /Projects/2024/ ",
                             {out("a.md"), " " + out("Plan.MD") + " ", out("other/a.md"), out("empty.md"),
                              out("limit.md"), out("missing.md"), out("folder.md"), out("notes.txt"), "  "});
    ASSERT_TRUE(a.ok) << a.message();
    // The answer keeps the order of the sources. The second a.md meets the note written moments
    // earlier by the same call, so it becomes "a (1).md".
    EXPECT_EQ(a.value, Json({"Projects/2024/a.md", "Projects/2024/Plan.MD", "Projects/2024/a (1).md",
                             "Projects/2024/empty.md", "Projects/2024/limit.md"}));
    EXPECT_EQ(vault.read("Projects/2024/a.md"), "# A\n");
    EXPECT_EQ(vault.read("Projects/2024/a (1).md"), "second a");
    EXPECT_EQ(vault.read("Projects/2024/empty.md"), "");
    auto rows = testing::index_metadata(vault.root());
    // Each returned path must have its row in the index once the call is over, without a separate
    // indexing step.
    for (const auto& path : a.value) EXPECT_EQ(rows.count(path.get<std::string>()), 1u) << path;

    // A numbered name ends in ".md" whatever the source had, so Plan.MD becomes "Plan (1).md". For
    // a.md both the plain name and number 1 are taken, which leaves 2.
    auto again = import_external(vault, "Projects/2024", {out("Plan.MD"), out("a.md")});
    ASSERT_TRUE(again.ok) << again.message();
    EXPECT_EQ(again.value, Json({"Projects/2024/Plan (1).md", "Projects/2024/a (2).md"}));
    EXPECT_EQ(vault.read("Projects/2024/a.md"), "# A\n");

    // When all the sources are passed over, the call still succeeds and answers with an empty
    // list.
    auto none = import_external(vault, "", {out("missing.md"), out("folder.md"), out("notes.txt")});
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.value, Json::array());
}

TEST_F(Imports, EveryFileIsCheckedBeforeAnyIsWritten) {
    struct Case {
        std::vector<std::string> files;
        std::string message;
    };
    const std::string tail = " Split or fix these files, or leave them out, then import again.";
    // Only the files at fault are named, in the order they were given, and the advice in the tail
    // comes once at the end however many there are.
    const Case cases[] = {
        {{"a.md", "over.md", "Plan.MD"},
         "Nothing was imported. \u201cover.md\u201d is larger than the 2 MB import limit." + tail},
        {{"long.md", "a.md", "latin1.md"},
         "Nothing was imported. \u201clong.md\u201d exceeds the 500,000 character limit of a note. \u201clatin1.md\u201d "
         "could not be read: stream did not contain valid UTF-8." +
             tail},
    };
    for (const auto& c : cases) {
        std::vector<std::string> paths;
        for (const auto& f : c.files) paths.push_back(out(f));
        EXPECT_EQ(import_external(vault, "", paths).message(), c.message);
        // In the first case a.md is valid and stands before the file that is too large, so an
        // import that checked and wrote one file at a time would already have left it here.
        EXPECT_FALSE(vault.exists("a.md"));
        EXPECT_FALSE(vault.exists("Plan.MD"));
    }
    // Every candidate name holds "..", so no name is free for the path rule.
    EXPECT_EQ(import_external(vault, "", {out("old..2.md")}).message(), "Invalid path.");

    // The second content is one character over the limit. The message calls it "big.md", so the
    // extension is added to a pasted name before the file is reported.
    auto pasted = import_pasted(vault, "",
                                Json::array({{{"fileName", "ok"}, {"content", "fine"}},
                                             {{"fileName", "big"}, {"content", std::string(500'001, 'x')}}}));
    EXPECT_EQ(pasted.message(),
              "Nothing was imported. \u201cbig.md\u201d exceeds the 500,000 character limit of a note." + tail);
    EXPECT_FALSE(vault.exists("ok.md"));
}

TEST_F(Imports, DestinationChecksComeFirst) {
    struct Case {
        std::string dest, message;
    };
    // The rule looks for ".." anywhere in the text, so "old..2" is refused although it does not
    // climb to a parent. "file.md" exists in the vault but is a note, and gets the same answer as
    // a missing folder.
    const Case cases[] = {
        {"a/../b", "Invalid destination folder."},         {"..", "Invalid destination folder."},
        {"old..2", "Invalid destination folder."},         {"file.md", "Destination folder does not exist."},
        {"missing", "Destination folder does not exist."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(import_external(vault, c.dest, {out("a.md")}).message(), c.message) << c.dest;
        EXPECT_EQ(import_pasted(vault, c.dest, Json::array({{{"fileName", "p"}, {"content", "x"}}})).message(),
                  c.message)
            << c.dest;
    }
    // The vault root does not exist and the list is empty, yet the answer is about the
    // destination: its text is checked before either of those matters.
    auto lost = testing::call(
        "import_pasted_markdown_files",
        {{"vaultRoot", vault.root() + "/nowhere"}, {"destParentRelative", "../x"}, {"files", Json::array()}});
    EXPECT_EQ(lost.message(), "Invalid destination folder.");
}

TEST_F(Imports, FreeNamesRunOutAfterNinetyEight) {
    vault.write("full/a.md", "0");
    // With a.md and numbers 1 to 97 taken, "a (98).md" is the last candidate left. The first
    // import below uses it up and the second finds all 99 names occupied.
    for (int n = 1; n <= 97; ++n) vault.write("full/a (" + std::to_string(n) + ").md", "taken");
    auto last = import_external(vault, "full", {out("a.md")});
    ASSERT_TRUE(last.ok) << last.message();
    EXPECT_EQ(last.value, Json({"full/a (98).md"}));
    EXPECT_EQ(import_external(vault, "full", {out("a.md")}).message(), "Could not pick a free file name for import.");
    EXPECT_EQ(vault.read("full/a.md"), "0");
}

// A link at a free-looking name is a taken name: the import never writes through it.
TEST_F(Imports, LinksAreNeverWrittenThrough) {
    // The link dangles, since target.md does not exist. A check that followed the link would take
    // the name for free, and the write would then create the file outside the vault.
    std::filesystem::create_symlink(outside.path("target.md"), vault.path("a.md"));
    auto a = import_external(vault, "", {out("a.md")});
    ASSERT_TRUE(a.ok) << a.message();
    EXPECT_EQ(a.value, Json({"a (1).md"}));
    EXPECT_FALSE(outside.exists("target.md"));
}

// A dropped file named with control characters is refused, and so are the others dropped with
// it; a name with ".." and a destination that leads out of the vault say which rule they break.
TEST_F(Imports, NamesThatCannotComeIn) {
    // The literal is split after \x07 because the "c" that follows is a hex digit and would be
    // read as part of the escape.
    outside.write(
        "a\nb\x07"
        "c.md",
        "bell");
    // C2 85 is the UTF-8 form of U+0085, a control character above the ASCII range, so looking for
    // bytes below 0x20 would not find it.
    outside.write("tab\there\xC2\x85.md", "next line");
    auto control = import_external(vault, "",
                                   {out("a.md"),
                                    out("a\nb\x07"
                                        "c.md"),
                                    out("tab\there\xC2\x85.md")});
    // Each control character is shown as U+FFFD, which keeps the message on one line. The valid
    // a.md is not named, but it is held back with the others.
    EXPECT_EQ(control.message(),
              "Nothing was imported. \u201ca\uFFFDb\uFFFD"
              "c.md\u201d has control characters (such as line breaks) in "
              "its name; rename it first. \u201ctab\uFFFDhere\uFFFD.md\u201d has control characters (such as line "
              "breaks) in its name; rename it first. Split or fix these files, or leave them out, then import again.");
    EXPECT_FALSE(vault.exists("a.md"));

    outside.write("a..b.md", "dots");
    EXPECT_EQ(import_external(vault, "", {out("a..b.md")}).message(), "Invalid path.");
    // "x..md" still has free names: its numbered ones hold no "..".
    outside.write("x..md", "x");
    auto numbered = import_external(vault, "", {out("x..md")});
    ASSERT_TRUE(numbered.ok) << numbered.message();
    EXPECT_EQ(numbered.value, Json({"x. (1).md"}));

    // The link makes "out" an existing folder inside the vault, so the refusal rests on where the
    // folder really leads and not on its text or its absence.
    std::filesystem::create_symlink(outside.path(""), vault.path("out"));
    EXPECT_EQ(import_external(vault, "out", {out("a.md")}).message(), "Path escapes the chosen folder.");
    auto pasted = import_pasted(vault, "out", Json::array({{{"fileName", "p.md"}, {"content", "p"}}}));
    EXPECT_EQ(pasted.message(), "Path escapes the chosen folder.");
    EXPECT_FALSE(outside.exists("p.md"));
}

TEST_F(Imports, PastedNamesAndShapes) {
    // Names are trimmed, cut to what follows the last slash or backslash, and given ".md" unless
    // they have it in some letter case. An empty result becomes "pasted", so "drafts/" collides
    // with the first item and is numbered. The unknown field "extra" is ignored, and the last item
    // is read by position.
    auto a = import_pasted(vault, "Projects",
                           Json::array({{{"fileName", ""}, {"content", "one"}},
                                        {{"fileName", " notes "}, {"content", "two"}, {"extra", 1}},
                                        {{"fileName", "notes.txt"}, {"content", "three"}},
                                        {{"fileName", "drafts\\week/plan.md"}, {"content", "four"}},
                                        {{"fileName", "drafts/"}, {"content", "five"}},
                                        Json::array({"Plan.MD", "six"})}));
    ASSERT_TRUE(a.ok) << a.message();
    EXPECT_EQ(a.value, Json({"Projects/pasted.md", "Projects/notes.md", "Projects/notes.txt.md", "Projects/plan.md",
                             "Projects/pasted (1).md", "Projects/Plan.MD"}));
    EXPECT_EQ(vault.read("Projects/pasted (1).md"), "five");
    EXPECT_EQ(vault.read("Projects/Plan.MD"), "six");

    // A NUL would cut the name short in the system call; like every control character it is
    // refused before anything is written.
    auto nul = import_pasted(vault, "",
                             Json::array({{{"fileName", "fine.md"}, {"content", "x"}},
                                          {{"fileName", std::string("x\0y.md", 6)}, {"content", "x"}}}));
    // The name is built with its length of 6, because a string made from the bare literal would
    // end at the NUL.
    EXPECT_EQ(nul.message(),
              "Nothing was imported. \u201cx\uFFFDy.md\u201d has control characters (such as line breaks) in its name; "
              "rename it first. Split or fix these files, or leave them out, then import again.");
    // "x" is the name that would appear if the text had been cut at the NUL.
    EXPECT_FALSE(vault.exists("x"));
    EXPECT_FALSE(vault.exists("fine.md"));

    auto empty = import_pasted(vault, "", Json::array());
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.value, Json::array());
}

TEST_F(Imports, MalformedPastedItemsFailTheWholeCallBeforeAnyWrite) {
    struct Case {
        Json item;
        std::string reason;
    };
    // In order: a field left out, a field of the wrong type, an array that is too short, and a
    // bare string where an object or array belongs.
    const Case cases[] = {
        {{{"fileName", "a.md"}}, "missing field `content`"},
        {{{"fileName", 5}, {"content", "x"}}, "expected a string"},
        {Json::array({"a.md"}), "invalid length 1, expected struct PastedMarkdownFile with 2 elements"},
        {"a.md", "expected struct PastedMarkdownFile"},
    };
    for (const auto& c : cases) {
        // The good item comes first, so its absence afterwards shows that the whole list is read
        // before the import starts writing.
        auto a = import_pasted(vault, "", Json::array({{{"fileName", "first.md"}, {"content", "x"}}, c.item}));
        EXPECT_FALSE(a.ok);
        EXPECT_THAT(a.message(), HasSubstr("invalid args `files` for command `import_pasted_markdown_files`"));
        EXPECT_THAT(a.message(), HasSubstr(c.reason));
        EXPECT_FALSE(vault.exists("first.md"));
    }
}

}  // namespace
}  // namespace qs
