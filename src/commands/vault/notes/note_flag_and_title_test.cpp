/*
 * Runs the two commands that edit a note's YAML front matter, one writing the title and one
 * setting or clearing the searchable key, on files in a temporary vault. Each table row starts
 * from a fresh vault, calls the command through the harness, then compares the reply and the file
 * left on disk. After each table, a further vault checks the index row that a successful call
 * leaves behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/vault/test_support/index_rows.h"
#include "testing/command_harness.h"
#include "testing/temp_vault.h"

namespace qs {
namespace {

using qs::testing::TempVault;
using ::testing::StartsWith;

const std::string kNoDetails =
    "This file has no file details block yet. Use \u201c"
    "Edit file details\u2026\u201d to add one.";
const std::string kNoFrontMatter = "This file has no YAML front matter. Use Classified save or add a --- block.";

// The text to edit travels as fullContent, apart from what the file holds on disk, so a row can
// tell the two sources apart.
testing::Answer patch_title(const TempVault& v, const std::string& path, const std::string& content,
                            const std::string& title) {
    return testing::call(
        "patch_vault_markdown_title",
        {{"vaultRoot", v.root()}, {"relativePath", path}, {"fullContent", content}, {"newTitle", title}});
}

testing::Answer set_searchable(const TempVault& v, const std::string& path, bool searchable) {
    return testing::call("set_vault_markdown_searchable",
                         {{"vaultRoot", v.root()}, {"relativePath", path}, {"searchable", searchable}});
}

TEST(PatchTitle, RewritesOnlyTheTitleFromTheGivenText) {
    struct Case {
        std::string path, content, title;
        bool ok;
        std::string result;  // the file afterwards, or the message
    };
    // The title is trimmed, the blank lines after the block become exactly one, and a block that
    // is a list gives way to a mapping with the title alone. A closing --- with no newline after
    // it does not close a block. The row with both a blank title and a path outside the vault
    // expects the title's message, so the title is checked before the path.
    const Case cases[] = {
        {"a.md", "---\ntype: note\ntitle: Old\ndate: 2020-01-01\n---\n\n\nBody\n", "  New  ", true,
         "---\ntype: note\ntitle: New\ndate: 2020-01-01\n---\n\nBody\n"},
        {"a.md", "---\ntype: note\n---\nBody", "New", true, "---\ntype: note\ntitle: New\n---\n\nBody"},
        {"a.md", "---\n- one\n- two\n---\nBody", "New", true, "---\ntitle: New\n---\n\nBody"},
        {"notes.txt", "---\ntitle: A\n---\ntext", "B", true, "---\ntitle: B\n---\n\ntext"},
        {"a.md", "---\ntitle: A\n---", "B", false, kNoDetails},
        {"a.md", "plain", "B", false, kNoDetails},
        {"a.md", "---\ntitle: [\n---\nx", "B", false, "flow sequence without a closing bracket at line 2 column 1"},
        {"../a.md", "---\ntitle: A\n---\n", "   ", false, "Title is empty."},
        {"folder", "---\ntitle: A\n---\n", "B", false, "That path is not a Markdown file."},
        {"missing.md", "---\ntitle: A\n---\n", "B", false, "That path is not a Markdown file."},
        {"../a.md", "---\ntitle: A\n---\n", "B", false, "Invalid path."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.content);
        TempVault v;
        // Differs from every row's content, so a result built from the disk copy would not match.
        v.write("a.md", "on disk");
        v.write("notes.txt", "on disk");
        v.mkdir("folder");
        auto a = patch_title(v, c.path, c.content, c.title);
        EXPECT_EQ(a.ok, c.ok) << a.message();
        if (c.ok) EXPECT_EQ(v.read(c.path), c.result);
        else {
            EXPECT_EQ(a.message(), c.result);
            // A refused call leaves a.md alone, also when the row names another path.
            EXPECT_EQ(v.read("a.md"), "on disk");
        }
    }
    TempVault v;
    v.write("n.md", "x");
    // The spaces around the path are trimmed before use, so the index row is keyed n.md.
    ASSERT_TRUE(patch_title(v, " n.md ", "---\ntitle: A\n---\nx", "Indexed").ok);
    EXPECT_EQ(testing::index_metadata(v.root())["n.md"], R"({"title":"Indexed"})");
}

TEST(SearchFlag, SetsOrClearsTheKeyInWriterForm) {
    struct Case {
        std::string file;
        bool searchable;
        bool ok;
        std::string result;
    };
    // True removes the key and false writes it. Removal moves the last key into the gap:
    // searchable, title, date becomes date, title. Writing replaces an existing value where it
    // stands, as with 'yes', and otherwise appends. Case is ignored in type and status, but type
    // is not trimmed, so ' master' is no master and may be excluded. A block of plain text has no
    // key to remove, so true succeeds and false is refused.
    const Case cases[] = {
        {"---\ntitle: A\ntype: note\nsearchable: false\ndate: 2024-01-01\n---\nBody", true, true,
         "---\ntitle: A\ntype: note\ndate: 2024-01-01\n---\n\nBody"},
        {"---\nsearchable: false\ntitle: A\ndate: 2024-01-01\n---\nBody", true, true,
         "---\ndate: 2024-01-01\ntitle: A\n---\n\nBody"},
        {"---\ntitle: A\n---\n\n\nBody", true, true, "---\ntitle: A\n---\n\nBody"},
        {"---\nsearchable: 'yes'\ntitle: A\n---\nBody", false, true, "---\nsearchable: false\ntitle: A\n---\n\nBody"},
        {"---\ntitle: A\n---\nBody", false, true, "---\ntitle: A\nsearchable: false\n---\n\nBody"},
        {"---\ntype: master\nstatus: superseded\n---\nx", false, true,
         "---\ntype: master\nstatus: superseded\nsearchable: false\n---\n\nx"},
        {"---\ntype: Master\nstatus: CURRENT\nsearchable: false\nz: 1\n---\nx", true, true,
         "---\ntype: Master\nstatus: CURRENT\nz: 1\n---\n\nx"},
        {"---\ntype: Master\nstatus: Current\n---\nx", false, false,
         "Current master documents are always included in vault search."},
        {"---\ntype: ' master'\nstatus: current\n---\nx", false, true,
         "---\ntype: ' master'\nstatus: current\nsearchable: false\n---\n\nx"},
        {"---\nhello\n---\nx", true, true, "---\nhello\n---\n\nx"},
        {"---\nhello\n---\nx", false, false,
         "This file's YAML front matter is not a list of keys, so it cannot be excluded from search. "
         "Use \u201c"
         "Edit file details\u2026\u201d to rewrite it."},
        {"---\ntitle: A\n---", false, false, kNoFrontMatter},
        {"---\na: 1\na: 2\n---\nx", false, false, ""},
        {"caf\xE9", false, false, "stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempVault v;
        v.write("n.md", c.file);
        auto a = set_searchable(v, "n.md", c.searchable);
        EXPECT_EQ(a.ok, c.ok) << a.message();
        if (c.ok) {
            EXPECT_EQ(v.read("n.md"), c.result);
            EXPECT_EQ(testing::index_metadata(v.root()).count("n.md"), 1u);
        } else {
            // An empty result marks the duplicate-key row, where only the start of the message is
            // fixed.
            if (c.result.empty()) EXPECT_THAT(a.message(), StartsWith("Invalid YAML in front matter: duplicate entry"));
            else EXPECT_EQ(a.message(), c.result);
            EXPECT_EQ(v.read("n.md"), c.file);
        }
    }
    TempVault v;
    v.write("n.md", "---\ntitle: A\n---\nx");
    ASSERT_TRUE(set_searchable(v, "n.md", false).ok);
    // The row's JSON has its keys sorted, while a note that lacked the key gains searchable after
    // title.
    EXPECT_EQ(testing::index_metadata(v.root())["n.md"], R"({"searchable":false,"title":"A"})");
    EXPECT_EQ(set_searchable(v, "gone.md", true).message(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qs
