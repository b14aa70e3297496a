/*
 * Runs the note-details command through the command harness against temporary vaults and compares
 * the answer, the files and the index rows with what is expected. Most tests are tables of cases,
 * with a new vault for each case so that none sees the files of another. They cover refusals, the
 * order of merged keys, file naming, master versions and links. The later tables check that texts
 * survive the trip through YAML, and the last one also runs the title and searchable commands on a
 * tagged mapping.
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
using ::testing::HasSubstr;

// Calls the command by its registered name with its JSON argument names, so the tests cover the
// argument handling as well as the function. `fields` is passed as text, which lets a test send
// malformed JSON.
testing::Answer details(const TempVault& v, const std::string& path, const std::string& content,
                        const std::string& fields) {
    return testing::call(
        "apply_vault_note_details",
        {{"vaultRoot", v.root()}, {"relativePath", path}, {"fullContent", content}, {"frontMatterJson", fields}});
}

// Builds the whole expected answer. The touched paths are compared as an array, so their order
// counts.
Json saved(const std::string& path, std::vector<std::string> touched) {
    return Json({{"relativePath", path}, {"touchedPaths", touched}});
}

// A refused save must leave both the note and its neighbour in the folder as they were.
TEST(NoteDetails, Refusals) {
    struct Case {
        std::string content, fields, message;
    };
    // The row with R&D/Ops sends a null category: the merge skips it, so the name already in the
    // note stays and is the one refused. The last row has an unclosed list, and its empty message
    // marks an error whose exact wording is not fixed here.
    const Case cases[] = {
        {"x", "[]", "Title is required."},
        {"x", "\"A\"", "Title is required."},
        {"x", R"({"title":"   "})", "Title is required."},
        {"x", R"({"title":5})", "Title is required."},
        {"x", R"({"title":"A","type":"master"})", "Master documents require a category."},
        {"x", R"({"title":"A","type":"master","category":"a/b"})", "Use a single folder name without slashes."},
        {"---\ncategory: R&D/Ops\n---\nx", R"({"title":"A","category":null})",
         "Use a single folder name without slashes."},
        {"---\ntitle: [\n---\nx", R"({"title":"A"})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        TempVault v;
        v.write("inbox/note.md", "original");
        v.write("inbox/taken.md", "other");
        auto a = details(v, "inbox/note.md", c.content, c.fields);
        EXPECT_FALSE(a.ok);
        // For the YAML error only the part that gives the position is checked.
        if (c.message.empty()) EXPECT_THAT(a.message(), HasSubstr(" at line "));
        else EXPECT_EQ(a.message(), c.message);
        EXPECT_EQ(v.read("inbox/note.md"), "original");
        EXPECT_EQ(v.read("inbox/taken.md"), "other");
    }
    // This vault holds no a.md, so both refusals come without the note having to exist.
    TempVault v;
    EXPECT_THAT(details(v, "a.md", "x", "{").message(), ::testing::StartsWith("Invalid metadata JSON: "));
    EXPECT_EQ(details(v, "../a.md", "x", R"({"title":"A"})").message(), "Invalid path.");
}

// The date is taken once before the cases run, since the second case expects the date the save
// fills in for an empty one.
TEST(NoteDetails, MergedKeysKeepTheMappingOrderAndNotesFollowTheirTitle) {
    std::string today = today_utc_date();
    struct Case {
        std::string path, content, fields;
        std::string new_path, text;
    };
    // Removing a key moves the last key into its place, which explains the expected order. In the
    // first case the merge gives title, type, domain, tags, searchable, date, source; taking out
    // domain puts source third. In the second, the merge ends in date, category, type; taking out
    // version brings type into its place, and taking out status brings category, so date comes
    // last.
    const Case cases[] = {
        {"notes/old.md", "---\ntitle: Old\ntype: note\ndomain: Ops\ntags: [a]\nsearchable: false\n---\nBody",
         R"({"title":" New ","type":"note","date":"2024-05-01","tags":["a","b"],"source":"manual"})", "notes/new.md",
         "---\ntitle: New\ntype: note\nsource: manual\ntags:\n- a\n- b\nsearchable: false\ndate: 2024-05-01\n---\n\nBody"},
        {"notes/a.md", "---\ntitle: A\ntags: [x]\nsource: import\nversion: 3\nstatus: current\ndate: ''\n---\n\n\nBody",
         R"({"title":"A","type":"Master","tags":null,"category":"Finance"})", "Finance/a.md",
         "---\ntitle: A\ntags:\n- x\nsource: import\ntype: Master\ncategory: Finance\ndate: " + today +
             "\n---\n\nBody"},
        {"a.md", "---\ndate: 5\n---\nx", R"({"title":"A"})", "a.md",
         "---\ndate: 5\ntitle: A\nsource: manual\n---\n\nx"},
        {"inbox/My Note.md", "plain body", R"({"title":"My Note","date":"2024-01-01"})", "inbox/my-note.md",
         "---\ndate: 2024-01-01\ntitle: My Note\nsource: manual\n---\n\nplain body"},
        {"Finance/Reports/draft.md", "x", R"({"title":"Q3 Plan","category":"finance","date":"d"})",
         "finance/q3-plan.md", "---\ncategory: finance\ndate: d\ntitle: Q3 Plan\nsource: manual\n---\n\nx"},
        {"Finance/draft.md", "x", R"({"title":"Q3 Plan","category":" finance ","date":"d"})", "Finance/q3-plan.md",
         "---\ncategory: finance\ndate: d\ntitle: Q3 Plan\nsource: manual\n---\n\nx"},
        {"a.md", "---\n- seq\n---\nx", R"({"title":"!!!","date":"d"})", "note.md",
         "---\ndate: d\ntitle: '!!!'\nsource: manual\n---\n\nx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.fields);
        TempVault v;
        // The disk text differs from the content passed in, so the comparison below shows that the
        // save builds on the passed content.
        v.write(c.path, "on disk");
        // The index is built first so that the old path has a row, without which the check that a
        // move removes it would prove nothing.
        ASSERT_TRUE(testing::call("rebuild_vault_search_index", {{"vaultRoot", v.root()}}).ok);
        auto a = details(v, c.path, c.content, c.fields);
        ASSERT_TRUE(a.ok) << a.message();
        EXPECT_EQ(a.value, saved(c.new_path, {c.new_path}));
        EXPECT_EQ(v.read(c.new_path), c.text);
        auto rows = testing::index_metadata(v.root());
        EXPECT_EQ(rows.count(c.new_path), 1u);
        // Where the path stays the same there is no old file or row to look for.
        if (c.new_path != c.path) {
            EXPECT_FALSE(v.exists(c.path));
            EXPECT_EQ(rows.count(c.path), 0u);
        }
    }
}

// Two other masters of Finance are current before each save, with 5 as the largest version. A note
// that was not current gets 5 + 1 = 6, while one that was keeps its own integer version, or takes
// 5 if it has none.
TEST(NoteDetails, MasterVersionsAndSuperseding) {
    struct Case {
        std::string name;
        std::string content;  // of Finance/plan.md, the note being saved
        bool already_current;
        std::string version;
    };
    const Case cases[] = {
        {"new master", "x", false, "6"},
        {"keeps own version", "---\ntype: master\ncategory: Finance\nstatus: current\nversion: 3\n---\nx", true, "3"},
        {"missing version", "---\ntype: master\ncategory: Finance\nstatus: current\n---\nx", true, "5"},
        {"zero version", "---\ntype: master\ncategory: Finance\nstatus: current\nversion: 0\n---\nx", true, "1"},
        {"text version", "---\ntype: master\ncategory: Finance\nstatus: current\nversion: '7'\n---\nx", true, "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempVault v;
        v.write("Finance/a.md", "---\ntype: master\ncategory: Finance\nstatus: current\nversion: 5\n---\na");
        // This master names its category under `domain` and lies in another folder, yet it must be
        // found and superseded. It has no version, so it adds nothing to the largest.
        v.write("Archive/b.md", "---\ntype: master\ndomain: Finance\nstatus: current\n---\nb");
        v.write("Finance/plan.md", c.content);
        // The `domain` sent here is merged in like any other field and must be gone from the saved
        // note.
        auto a = details(v, "Finance/plan.md", c.content,
                         R"({"title":"Plan","type":"master","category":"Finance","domain":"Old","date":"d"})");
        ASSERT_TRUE(a.ok) << a.message();
        EXPECT_EQ(a.value, saved("Finance/plan.md", {"Archive/b.md", "Finance/a.md", "Finance/plan.md"}));
        EXPECT_THAT(v.read("Finance/plan.md"), HasSubstr("\nversion: " + c.version + "\n"));
        EXPECT_THAT(v.read("Finance/plan.md"), HasSubstr("\nstatus: current\n"));
        // The status changes in its place in front of the version, and the old version number
        // stays.
        EXPECT_THAT(v.read("Finance/a.md"), HasSubstr("status: superseded\nversion: 5"));
        // The whole text is compared: no version is added and `domain` is kept. The blank line
        // after the block comes from composing the note again.
        EXPECT_EQ(v.read("Archive/b.md"), "---\ntype: master\ndomain: Finance\nstatus: superseded\n---\n\nb");
        EXPECT_THAT(v.read("Finance/plan.md"), ::testing::Not(HasSubstr("domain")));
    }
}

// All the keys are new here, so the merge adds them in byte order, from category to type. Version
// and status follow because the master rules set them after the merge. The category has no master
// yet, so the version is 1.
TEST(NoteDetails, MasterWithoutFrontMatterWritesTheDialogOrder) {
    TempVault v;
    v.write("q3.md", "Plan");
    auto a = details(
        v, "q3.md", "Plan",
        R"({"category":"Finance","date":"2024-05-01","source":"manual","tags":[],"title":"Q3 Plan","type":"master"})");
    ASSERT_TRUE(a.ok) << a.message();
    EXPECT_EQ(a.value, saved("Finance/q3-plan.md", {"Finance/q3-plan.md"}));
    EXPECT_EQ(v.read("Finance/q3-plan.md"),
              "---\ncategory: Finance\ndate: 2024-05-01\nsource: manual\ntags: []\ntitle: Q3 Plan\ntype: master\n"
              "version: 1\nstatus: current\n---\n\nPlan");
    EXPECT_FALSE(v.exists("q3.md"));
}

// A title whose name is taken, or that has no Latin letters at all, is saved under the next
// free number; the note that holds the name is left alone.
TEST(NoteDetails, ATakenOrFallbackNameGetsTheNextFreeNumber) {
    struct Case {
        std::string title, taken, lands;
    };
    // The second title leaves no usable letters for a file name and comes down to "note". The bare
    // name is free, so the note takes it even though note-2.md exists: a number is tried only
    // after the bare name is found taken.
    const Case cases[] = {
        {"Taken", "inbox/taken.md", "inbox/taken-2.md"},
        {"\u0412\u0441\u0442\u0440\u0435\u0447\u0430", "inbox/note-2.md", "inbox/note.md"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TempVault v;
        v.write("inbox/draft.md", "draft");
        v.write(c.taken, "other");
        auto a = details(v, "inbox/draft.md", "draft", R"({"title":")" + c.title + R"(","date":"2024-05-01"})");
        ASSERT_TRUE(a.ok) << a.message();
        EXPECT_EQ(a.value["relativePath"], c.lands);
        EXPECT_EQ(v.read(c.taken), "other");
        EXPECT_FALSE(v.exists("inbox/draft.md"));
    }
    // With both note.md and note-2.md taken, the third attempt gives note-3.md.
    TempVault v;
    v.write("inbox/draft.md", "draft");
    v.write("inbox/note.md", "first");
    v.write("inbox/note-2.md", "second");
    // In a raw string the escapes are not read by the C++ compiler, so they reach the JSON parser,
    // which turns them into the characters.
    auto a = details(v, "inbox/draft.md", "draft", R"({"title":"\u4f1a\u8bae"})");
    ASSERT_TRUE(a.ok) << a.message();
    EXPECT_EQ(a.value["relativePath"], "inbox/note-3.md");
}

// A master whose name is taken lands under the next number and supersedes the current master.
TEST(NoteDetails, MasterSaveUnderATakenNameTakesTheNextNumber) {
    TempVault v;
    const std::string master = "---\ntype: master\ncategory: Finance\nstatus: current\nversion: 1\n---\nx";
    v.write("Finance/old.md", master);
    v.write("Finance/plan.md", "taken");
    v.write("inbox/draft.md", "draft");
    // The category moves the note out of inbox, so the clash is looked for in Finance, where it is
    // going, and not in the folder it comes from.
    auto a = details(v, "inbox/draft.md", "draft", R"({"title":"Plan","type":"master","category":"Finance"})");
    ASSERT_TRUE(a.ok) << a.message();
    EXPECT_EQ(a.value["relativePath"], "Finance/plan-2.md");
    EXPECT_EQ(v.read("Finance/plan.md"), "taken");
    // The old master is found by its category and status, so it is superseded although its file
    // name differs from the new title.
    EXPECT_THAT(v.read("Finance/old.md"), HasSubstr("status: superseded"));
}

// The old path is a link to another note. Its resolved path is target.md, so removing the resolved
// file would delete that note; the unlink has to use the link's own path in the vault.
TEST(NoteDetails, MovingALinkedNoteRemovesTheLinkNotItsTarget) {
    TempVault v;
    v.write("target.md", "kept");
    std::filesystem::create_symlink(v.path("target.md"), v.path("alias.md"));
    auto a = details(v, "alias.md", "kept", R"({"title":"Renamed","date":"d"})");
    ASSERT_TRUE(a.ok) << a.message();
    EXPECT_EQ(a.value, saved("renamed.md", {"renamed.md"}));
    EXPECT_EQ(v.read("target.md"), "kept");
    EXPECT_FALSE(v.exists("alias.md"));
}

// "Out" passes as a plain folder name and only shows itself as a way out of the vault once the
// link is resolved. The save must stop before it writes anything on either side.
TEST(NoteDetails, NeverWritesOutsideTheVaultThroughALink) {
    TempVault v;
    TempVault outside;
    std::filesystem::create_symlink(outside.path(), v.path("Out"));
    v.write("a.md", "x");
    auto a = details(v, "a.md", "x", R"({"title":"A","category":"Out"})");
    EXPECT_EQ(a.message(), "Path escapes the chosen folder.");
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    EXPECT_EQ(v.read("a.md"), "x");
}

// Every text a details save writes comes back the same from the file and from the index, also
// where it ends the front matter, whose trailing white space the composition trims.
TEST(NoteDetails, SavedTextsReadBackUnchangedWhereverTheyStand) {
    // Each entry is one white-space character, and the loop below makes three texts of it: before
    // an x, after an x and alone.
    const char* white_space[] = {
        "\t",           "\n",           "\x0B",         "\x0C",         "\r",           " ",
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
        "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
        "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
        "\xE3\x80\x80"};
    // Written without quotes, many of these would read back as something else: a boolean, null, a
    // number, a list item, a comment or a marker of the block itself. Those with line breaks at
    // the end test that the breaks are neither dropped nor added to.
    std::vector<std::string> texts = {
        "x\n\ny\n\n", "x\n",  "x\n\n", "\n",  "\n\n", "x \n", "x\ny \n", "a\xC2\xA0\nb", "a\nb\xE3\x80\x80\n",
        " \nx",       "yes",  "No",    "on",  "OFF",  "y",    "~",       "null",         "true",
        "",           "12",   "-7",    "1.5", "0x1F", "0o7",  "1e3",     ".inf",         "007",
        "- x",        "-",    "? x",   ": x", "x:",   "#",    "a #b",    "&a",           "*a",
        "!t",         "|",    ">",     "'",   "\"",   "%x",   "@x",      "`x",           "[x]",
        "{x}",        "a, b", "a: b",  "---", "..."};
    for (const char* ws : white_space) {
        texts.push_back(std::string(ws) + "x");
        texts.push_back("x" + std::string(ws));
        texts.push_back(ws);
    }
    for (const auto& t : texts) {
        // Once as the last value of the block and once as the last item of its last list.
        for (const Json& fields : {Json{{"title", "T"}, {"zz", t}}, Json{{"title", "T"}, {"aa", t}, {"zz", {t}}}}) {
            SCOPED_TRACE("[" + t + "] " + fields.dump());
            TempVault v;
            // Title, source and date are already there, so the save adds no defaults of its own.
            // The new keys are appended after them, which makes `zz` the last value of the block,
            // where trimming could harm it.
            const std::string note = "---\ntitle: T\nsource: manual\ndate: d\n---\nBody\n";
            v.write("t.md", note);
            auto a = details(v, "t.md", note, fields.dump());
            ASSERT_TRUE(a.ok) << a.message();
            // Source and date were not among the fields sent, so they must come through from the
            // note.
            Json expected = fields;
            expected["source"] = "manual";
            expected["date"] = "d";
            auto read = testing::call("read_vault_markdown_file", {{"vaultRoot", v.root()}, {"relativePath", "t.md"}});
            ASSERT_TRUE(read.ok) << read.message();
            auto rows = testing::index_metadata(v.root());
            // Stops here if the row is missing, before its text is parsed below.
            ASSERT_EQ(rows.count("t.md"), 1u);
            // Key order aside: the index keeps its keys sorted.
            EXPECT_EQ(nlohmann::json::parse(rows["t.md"]), nlohmann::json::parse(expected.dump()))
                << read.value.get<std::string>();
        }
    }
}

// The reader takes an empty or nearly empty block scalar as the text it holds, at the end of
// the front matter as well as inside it, and a details save keeps that text.
TEST(NoteDetails, EmptyBlockScalarsReadAsTheirText) {
    // Only the plus forms keep trailing blank lines. At the end of the block, "|+" and one line
    // break leaves one empty line before the closing marker and reads as empty text, while two
    // breaks leave two empty lines and read as one line break. Where another key follows, a single
    // blank line already gives one line break.
    struct Case {
        std::string yaml;  // between the markers
        std::string notes;
    } cases[] = {
        {"notes: |", ""},
        {"notes: |+", ""},
        {"notes: |-", ""},
        {"notes: >", ""},
        {"notes: >+", ""},
        {"notes: |\n", ""},
        {"notes: |+\n", ""},
        {"notes: |-\n", ""},
        {"notes: >\n", ""},
        {"notes: >+\n", ""},
        {"notes: |+\n\n", "\n"},
        {"notes: >+\n\n", "\n"},
        {"notes: |\n\n", ""},
        {"notes: |\nafter: 1", ""},
        {"notes: |+\nafter: 1", ""},
        {"notes: |-\nafter: 1", ""},
        {"notes: >\nafter: 1", ""},
        {"notes: >+\nafter: 1", ""},
        {"notes: |+\n\nafter: 1", "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaml);
        TempVault v;
        const std::string note = "---\ntitle: T\n" + c.yaml + "\n---\nBody\n";
        // The note goes in through the write command, which also indexes it, so the first check
        // sees how the reader takes the scalar before any details save has rewritten it.
        ASSERT_TRUE(testing::call("write_vault_markdown_file",
                                  {{"vaultRoot", v.root()}, {"relativePath", "t.md"}, {"content", note}})
                        .ok);
        auto rows = testing::index_metadata(v.root());
        ASSERT_EQ(rows.count("t.md"), 1u);
        Json metadata = Json::parse(rows["t.md"]);
        EXPECT_EQ(metadata["notes"], c.notes);

        auto a = details(v, "t.md", note, R"({"title":"T","date":"d"})");
        ASSERT_TRUE(a.ok) << a.message();
        // This looks for a backslash followed by a zero, the YAML escape for a NUL character,
        // which must not turn up in the saved text.
        EXPECT_EQ(v.read("t.md").find("\\0"), std::string::npos) << v.read("t.md");
        // Reads the index again after the save, so the rewritten form of the scalar must give the
        // same text as the original did.
        EXPECT_EQ(Json::parse(testing::index_metadata(v.root())["t.md"])["notes"], c.notes) << v.read("t.md");
    }
}

// A tagged mapping is the note's fields: each command that edits front matter keeps them all.
TEST(NoteDetails, EditsOfATaggedMappingKeepEveryField) {
    // The tag stands on the mapping as a whole. The expected texts no longer have it, but each
    // field under it remains.
    const std::string note = "---\n!meta\ntitle: Plan\ntags: [a, b]\nowner: Ann\n---\nBody\n";
    struct Case {
        const char* command;
        // Holds only the arguments in which the commands differ; the loop adds the vault root and
        // the path, which is why it takes each case by non-const reference.
        Json args;
        std::string text;  // the file afterwards
    } cases[] = {
        {"apply_vault_note_details",
         {{"fullContent", note}, {"frontMatterJson", R"({"title":"Plan","date":"d"})"}},
         "---\ntitle: Plan\ntags:\n- a\n- b\nowner: Ann\ndate: d\nsource: manual\n---\n\nBody\n"},
        {"patch_vault_markdown_title",
         {{"fullContent", note}, {"newTitle", "Next"}},
         "---\ntitle: Next\ntags:\n- a\n- b\nowner: Ann\n---\n\nBody\n"},
        {"set_vault_markdown_searchable",
         {{"searchable", false}},
         "---\ntitle: Plan\ntags:\n- a\n- b\nowner: Ann\nsearchable: false\n---\n\nBody\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.command);
        TempVault v;
        // The searchable command reads this file itself, while the other two work from the content
        // passed in, so both are given the same note.
        v.write("plan.md", note);
        c.args["vaultRoot"] = v.root();
        c.args["relativePath"] = "plan.md";
        auto a = testing::call(c.command, c.args);
        ASSERT_TRUE(a.ok) << a.message();
        // Only the details command adds keys the note lacked: date comes from the merge and source
        // from the default set after it. The other two change just their own key.
        EXPECT_EQ(v.read("plan.md"), c.text);
        // The owner is changed by none of the commands, so finding it in the index shows that the
        // fields under the tag were read from the saved file.
        EXPECT_EQ(Json::parse(testing::index_metadata(v.root())["plan.md"])["owner"], "Ann");
    }
}

}  // namespace
}  // namespace qs
