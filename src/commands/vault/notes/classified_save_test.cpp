/*
 * Runs the classified save as a named command against temporary vaults and checks its answer, the
 * exact text on disk and, for successful saves, the index rows. The tests cover refused input,
 * ordinary notes, key order, masters that supersede others, saves that fail part of the way, and a
 * folder link that leads outside. Each test builds its own vaults, and the table-driven ones make
 * a fresh vault for each case, so no case sees files left by another. Expected texts are spelled
 * out in full where key order and blank lines matter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/vault/notes/front_matter_date.h"
#include "commands/vault/test_support/index_rows.h"
#include "testing/command_harness.h"
#include "testing/temp_vault.h"

namespace qs {
namespace {

using qs::testing::TempVault;
using ::testing::ElementsAre;
using ::testing::Pair;

// Leaves out `keepKeyOrder`, so tests that go through this helper get sorted keys. The argument
// names are part of the command's interface and must match it.
testing::Answer save(const TempVault& v, const std::string& parent, const std::string& stem, const std::string& body,
                     const std::string& fields) {
    return testing::call("save_classified_vault_markdown", {{"vaultRoot", v.root()},
                                                            {"parentRelative", parent},
                                                            {"fileStem", stem},
                                                            {"body", body},
                                                            {"frontMatterJson", fields}});
}

// Folders are listed as well as files, so a refused save that left an empty category folder behind
// would show up. The result is sorted because directory iteration has no fixed order.
std::vector<std::string> files_below(const TempVault& v) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(v.path())) {
        auto rel = std::filesystem::relative(e.path(), v.path()).string();
        // Leaves out whatever sits under a top-level name starting with ".corvan", so changes
        // there do not count as notes written.
        if (rel.rfind(".corvan", 0) == 0) continue;
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ClassifiedSave, RefusalsWriteNothing) {
    struct Case {
        std::string parent, stem, fields, message;
    };
    const std::string ok = R"({"title":"A"})";
    // The two taken-name cases differ in where they collide. "taken" meets the file in the vault
    // root, while "Taken" with the category "Projects" meets Projects/Taken.md, which shows that
    // the check uses the category's folder and not the parent given.
    const Case cases[] = {
        {"", "  ", ok, "Folder name is empty."},
        {"", "a/b", ok, "Use a single folder name without slashes."},
        {"", "a..b", ok, "Invalid folder name."},
        {"", ".md", ok, "File name is empty."},
        {"", "notes.", ok, "Invalid path."},
        {"a/../b", "a", ok, "Invalid parent folder."},
        {"missing", "a", ok, "Parent folder does not exist."},
        {"taken.md", "a", ok, "Parent folder does not exist."},
        {"", "a", "[1]", "Title is required."},
        {"", "a", R"({"title":"   "})", "Title is required."},
        {"", "a", R"({"title":5})", "Title is required."},
        {"", "a", R"({"title":"A","type":"master"})", "Master documents require a category."},
        {"", "a", R"({"title":"A","type":"master","category":"  ","domain":" "})",
         "Master documents require a category."},
        {"", "a", R"({"title":"A","category":"x/y"})", "Use a single folder name without slashes."},
        {"", "taken", ok, "A file named \"taken.md\" already exists in that folder. Choose another file name."},
        {"", "Taken", R"({"title":"A","category":"Projects"})",
         "A file named \"Taken.md\" already exists in that folder. Choose another file name."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem + " " + c.fields);
        TempVault v;
        v.write("taken.md", "old");
        v.write("Projects/Taken.md", "old");
        // Taken after the two seed files are written, so any difference later comes from the save.
        auto before = files_below(v);
        auto a = save(v, c.parent, c.stem, "Body", c.fields);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.message(), c.message);
        EXPECT_EQ(files_below(v), before);
        // The listing compares names and not contents, so an overwritten file would pass it;
        // reading the old text back closes that gap.
        EXPECT_EQ(v.read("taken.md"), "old");
    }
    TempVault v;
    auto a = save(v, "", "a", "Body", "{title");
    // Only the start is compared, because the rest of the message is the JSON parser's own
    // wording.
    EXPECT_THAT(a.message(), ::testing::StartsWith("Invalid metadata JSON: "));
}

TEST(ClassifiedSave, NotesAreFiledAndWrittenInSortedKeyOrder) {
    std::string today = today_utc_date();
    struct Case {
        std::string parent, stem, body, fields;
        std::string path;
        std::string text;
    };
    // Some rows pin down small rules. Backslashes and outer slashes in the parent are normalized
    // to "Projects/Alpha". Blank lines and spaces before the body go, but those after it stay:
    // "\n\n  Body\n\n" is written as "Body\n\n". An ordinary note keeps " Research " with its
    // spaces, hence the quotes in the YAML, although its folder is "Research". A parent already
    // ending in "research" is used as it is, with no second folder inside it.
    const Case cases[] = {
        {"", "Report.MD", "Body", R"({"title":" Report ","type":"note","source":"manual","tags":["a","b"]})",
         "Report.md",
         "---\ndate: " + today + "\nsource: manual\ntags:\n- a\n- b\ntitle: Report\ntype: note\n---\n\nBody"},
        {"", "notes.md", "x", R"({"title":"N","date":""})", "notes.md", "---\ndate: " + today + "\ntitle: N\n---\n\nx"},
        {"", "n.md.md", "x", R"({"title":"N","date":5})", "n.md.md", "---\ndate: 5\ntitle: N\n---\n\nx"},
        {"\\Projects\\Alpha\\", "a", "\n\n  Body\n\n", R"({"zeta":"z","date":"2020-01-01","title":"A"})",
         "Projects/Alpha/a.md", "---\ndate: 2020-01-01\ntitle: A\nzeta: z\n---\n\nBody\n\n"},
        {"Projects", "a", "x", R"({"title":"A","category":" Research ","date":"2020-01-01"})", "Research/a.md",
         "---\ncategory: ' Research '\ndate: 2020-01-01\ntitle: A\n---\n\nx"},
        {"Archive/research", "a", "x", R"({"title":"A","category":"Research","date":"2020-01-01"})",
         "Archive/research/a.md", "---\ncategory: Research\ndate: 2020-01-01\ntitle: A\n---\n\nx"},
        {"", "a", "x", R"({"title":"A","domain":"Legal","category":"","date":"2020-01-01"})", "Legal/a.md",
         "---\ndate: 2020-01-01\ntitle: A\n---\n\nx"},
        {"", "a", "x", R"({"title":"A","status":"draft","version":"v","date":"2020-01-01","n":null})", "a.md",
         "---\ndate: 2020-01-01\nn: null\nstatus: draft\ntitle: A\nversion: v\n---\n\nx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        TempVault v;
        // These folders must exist because a missing parent is refused. Research and Legal are
        // deliberately not made: the cases that file there also show that the save creates a
        // category's folder.
        v.mkdir("Projects/Alpha");
        v.mkdir("Archive/research");
        auto a = save(v, c.parent, c.stem, c.body, c.fields);
        ASSERT_TRUE(a.ok) << a.message();
        // An ordinary save supersedes nothing, so the note itself is the one touched path.
        EXPECT_EQ(a.value, Json({{"relativePath", c.path}, {"touchedPaths", {c.path}}}));
        EXPECT_EQ(v.read(c.path), c.text);
        auto rows = testing::index_metadata(v.root());
        EXPECT_EQ(rows.count(c.path), 1u);
    }
}

// An imported file's own front matter keeps its order; the keys the save adds follow it.
TEST(ClassifiedSave, KeepKeyOrderWritesTheFieldsInTheOrderGiven) {
    std::string today = today_utc_date();
    struct Case {
        std::string fields;
        Json keep;
        std::string path, text;
    };
    // The closing brace is left off and added in each case that uses this text. The blank category
    // is there to be dropped, and the missing date to be filled in.
    const std::string file =
        R"({"title":" Field notes ","zeta":{"b":1,"a":2},"author":"Ana","category":"","type":"note")";
    // With the order kept, the added date comes last and the nested "b" stays before "a"; without
    // it, nested keys are sorted too. A null flag acts like false. In the master case the status
    // changes from "draft" to "current" in its old place, while the version, which was not given,
    // is appended.
    const Case cases[] = {
        {file + "}", true, "a.md",
         "---\ntitle: Field notes\nzeta:\n  b: 1\n  a: 2\nauthor: Ana\ntype: note\ndate: " + today + "\n---\n\nx"},
        {file + "}", false, "a.md",
         "---\nauthor: Ana\ndate: " + today + "\ntitle: Field notes\ntype: note\nzeta:\n  a: 2\n  b: 1\n---\n\nx"},
        {file + "}", nullptr, "a.md",
         "---\nauthor: Ana\ndate: " + today + "\ntitle: Field notes\ntype: note\nzeta:\n  a: 2\n  b: 1\n---\n\nx"},
        {R"({"type":"master","title":"Q3","date":"2024-05-01","category":"Finance","status":"draft"})", true,
         "Finance/a.md",
         "---\ntype: master\ntitle: Q3\ndate: 2024-05-01\ncategory: Finance\nstatus: current\nversion: 1\n---\n\nx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields + " " + c.keep.dump());
        TempVault v;
        auto a = testing::call("save_classified_vault_markdown", {{"vaultRoot", v.root()},
                                                                  {"parentRelative", ""},
                                                                  {"fileStem", "a"},
                                                                  {"body", "x"},
                                                                  {"frontMatterJson", c.fields},
                                                                  {"keepKeyOrder", c.keep}});
        ASSERT_TRUE(a.ok) << a.message();
        EXPECT_EQ(v.read(c.path), c.text);
    }
}

// The highest Finance version is 4, on a superseded note, so the new master must take 5 and not 3.
// The note hand.md names its key through a padded domain and has no version, yet must be
// superseded. The note other.md has the key "finance" in lower case, so its version 9 must not
// count and its text must not change.
TEST(ClassifiedSave, MasterSupersedesCurrentMastersAndTakesTheNextVersion) {
    TempVault v;
    v.write("Finance/old.md",
            "---\ntitle: Old\ntype: master\ncategory: Finance\nstatus: current\nversion: 2\n---\n\nOld body\n");
    v.write("Archive/older.md", "---\ntype: master\ncategory: Finance\nversion: 4\nstatus: superseded\n---\nx");
    v.write("Archive/hand.md", "---\ntype: master\ndomain: ' Finance '\nstatus: current\n---\nhand");
    v.write("Archive/other.md", "---\ntype: master\ncategory: finance\nstatus: current\nversion: 9\n---\nx");
    // The fields ask for version 1, status "draft" and a domain, none of which may survive, and
    // the parent "Archive" must give way to the category's folder.
    auto a = save(
        v, "Archive", "q3", "Plan body",
        R"({"category":"Finance","date":"2024-05-01","source":"manual","tags":[],"title":"Q3 Plan","type":"master","domain":"x","version":1,"status":"draft"})");
    ASSERT_TRUE(a.ok) << a.message();
    EXPECT_EQ(a.value, Json({{"relativePath", "Finance/q3.md"},
                             {"touchedPaths", {"Archive/hand.md", "Finance/old.md", "Finance/q3.md"}}}));
    EXPECT_EQ(v.read("Finance/q3.md"),
              "---\ncategory: Finance\ndate: 2024-05-01\nsource: manual\nstatus: current\ntags: []\ntitle: Q3 Plan\n"
              "type: master\nversion: 5\n---\n\nPlan body");
    EXPECT_EQ(v.read("Finance/old.md"),
              "---\ntitle: Old\ntype: master\ncategory: Finance\nstatus: superseded\nversion: 2\n---\n\nOld body\n");
    // Composing the note again puts a blank line between front matter and body, which the original
    // lacked. The padded domain is left as it was, since superseding changes the status alone.
    EXPECT_EQ(v.read("Archive/hand.md"), "---\ntype: master\ndomain: ' Finance '\nstatus: superseded\n---\n\nhand");
    EXPECT_EQ(v.read("Archive/other.md"), "---\ntype: master\ncategory: finance\nstatus: current\nversion: 9\n---\nx");
    // The rows of both notes are read to show that the superseded master was indexed again along
    // with the new one.
    auto rows = testing::index_metadata(v.root());
    EXPECT_EQ(rows["Finance/old.md"],
              R"({"category":"Finance","status":"superseded","title":"Old","type":"master","version":2})");
    EXPECT_EQ(
        rows["Finance/q3.md"],
        R"({"category":"Finance","date":"2024-05-01","source":"manual","status":"current","tags":[],"title":"Q3 Plan","type":"master","version":5})");

    // The first master of a key is version 1; a status appended where the note had none.
    TempVault fresh;
    // This master has no status, so it is not listed as current, and no version, so the maximum
    // stays 0 and the new note takes 1.
    fresh.write("Legal/first.md", "---\ntitle: F\ntype: master\ncategory: Legal\n---\nx");
    auto b = save(fresh, "", "m", "x", R"({"title":"M","type":"master","category":"Legal"})");
    ASSERT_TRUE(b.ok) << b.message();
    EXPECT_THAT(fresh.read("Legal/m.md"),
                ::testing::HasSubstr("status: current\ntitle: M\ntype: master\nversion: 1\n"));
}

// A save that cannot finish never takes the current master away from its category.
TEST(ClassifiedSave, FailedMasterSaveLeavesTheCurrentMasterCurrent) {
    const std::string master = "---\ntype: master\ncategory: Finance\nstatus: current\nversion: 1\n---\nx";
    struct Case {
        std::string blocker_path, blocker_text, message;
    };
    // The first case stops at the check for a taken name. In the second, the byte E9 is not valid
    // UTF-8, and although that note has nothing to do with Finance, the search for masters reads
    // it and ends with the error before anything is written.
    const Case cases[] = {
        {"Finance/new.md", "taken", "A file named \"new.md\" already exists in that folder. Choose another file name."},
        {"Notes/latin1.md", "caf\xE9", "stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) {
        TempVault v;
        v.write("Finance/old.md", master);
        v.write(c.blocker_path, c.blocker_text);
        auto a = save(v, "", "new", "x", R"({"title":"N","type":"master","category":"Finance"})");
        EXPECT_EQ(a.message(), c.message);
        // Comparing the whole text catches a changed status and also a note that was merely
        // written again in another layout.
        EXPECT_EQ(v.read("Finance/old.md"), master);
        EXPECT_EQ(v.read(c.blocker_path), c.blocker_text);
    }
}

TEST(ClassifiedSave, NeverWritesOutsideTheVaultThroughALink) {
    TempVault v;
    TempVault outside;
    // The link lies inside the vault but points to a second temporary folder, so the category
    // "Out" is a valid folder name whose real place is elsewhere.
    std::filesystem::create_symlink(outside.path(), v.path("Out"));
    auto a = save(v, "", "a", "x", R"({"title":"A","category":"Out"})");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(), "Path escapes the chosen folder.");
    // The refusal alone would not prove that nothing was created before it, so the outside folder
    // is checked as well.
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
}

}  // namespace
}  // namespace qs
