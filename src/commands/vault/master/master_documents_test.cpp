/*
 * Tests the master document functions directly on temporary vaults, without the command harness.
 * Notes are written with small front matter blocks, then searched by key, measured for their
 * largest version or marked as superseded. The searches read whatever lies in the vault, so many
 * cases add notes that nearly match and must not count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/vault/master/master_documents.h"
#include "testing/temp_vault.h"

namespace qs {
namespace {

using qs::testing::TempVault;

std::string master(const std::string& fields) { return "---\n" + fields + "\n---\nbody"; }

TEST(MasterDocuments, CurrentMastersAreFoundByExactTexts) {
    TempVault v;
    v.write("a/yes.md", master("type: master\ncategory: Finance\nstatus: current"));
    v.write("a/lower.md", master("type: master\ncategory: finance\nstatus: current"));
    v.write("a/cased.md", master("type: Master\ncategory: Finance\nstatus: current"));
    v.write("a/blank.md", master("type: master\ncategory: Finance\nstatus: 'current '"));
    // The tag on `type` is ignored and the category is trimmed before it is compared. The status
    // in blank.md is not trimmed, so 'current ' with its space does not match.
    v.write("b/tagged.md", master("type: !t master\ncategory: ' Finance '\nstatus: current"));
    v.write("c/legal.md", master("type: master\ndomain: '  Legal '\nstatus: current"));
    // A category of spaces counts as none, so the key comes from `domain`.
    v.write("c/legal2.md", master("type: master\ncategory: '   '\ndomain: Legal\nstatus: current"));
    v.write("d/bad-yaml.md", "---\ntype: [\n---\nx");
    v.write("d/plain.md", "no front matter");
    v.write("d/list.md", "---\n- type\n---\nx");
    auto finance = list_current_masters(*VaultRoot::resolve(v.root()), "Finance");
    ASSERT_TRUE(finance.ok()) << finance.error();
    EXPECT_THAT(*finance, ::testing::ElementsAre("a/yes.md", "b/tagged.md"));
    auto legal = list_current_masters(*VaultRoot::resolve(v.root()), "Legal");
    ASSERT_TRUE(legal.ok()) << legal.error();
    EXPECT_THAT(*legal, ::testing::ElementsAre("c/legal.md", "c/legal2.md"));
}

TEST(MasterDocuments, LargestVersionCountsIntegersOnly) {
    struct Case {
        std::vector<std::string> versions;
        std::int64_t expected;
    };
    // A quoted '7' is text and 2.5 is no integer, so neither counts. -2 does not bring the result
    // below the starting 0. 18446744073709551615 is too large for a signed 64-bit integer and is
    // passed over, which leaves 3.
    const Case cases[] = {
        {{"1", "4", "'7'"}, 4},
        {{"-2", "2.5"}, 0},
        {{}, 0},
        {{"18446744073709551615", "3"}, 3},
    };
    for (const auto& c : cases) {
        TempVault v;
        int n = 0;
        for (const auto& version : c.versions)
            v.write("m" + std::to_string(n++) + ".md",
                    master("type: master\ncategory: K\nstatus: superseded\nversion: " + version));
        // The key is compared with its letter case, so version 99 under "k" does not count for
        // "K"; the next note has the right key but is not a master.
        v.write("other.md", master("type: master\ncategory: k\nversion: 99"));
        v.write("note.md", master("type: note\ncategory: K\nversion: 50"));
        auto largest = max_master_version(*VaultRoot::resolve(v.root()), "K");
        ASSERT_TRUE(largest.ok()) << largest.error();
        EXPECT_EQ(*largest, c.expected);
    }
}

TEST(MasterDocuments, OneUnreadableNoteFailsTheSearch) {
    TempVault v;
    v.write("ok.md", master("type: master\ncategory: K\nstatus: current"));
    // Nothing shows that this note is a master, but the search cannot know that without reading
    // it, so it fails instead of answering with the good note alone.
    v.write("latin1.md", "caf\xE9");
    EXPECT_EQ(list_current_masters(*VaultRoot::resolve(v.root()), "K").error(), "stream did not contain valid UTF-8");
    EXPECT_EQ(max_master_version(*VaultRoot::resolve(v.root()), "K").error(), "stream did not contain valid UTF-8");
}

TEST(MasterDocuments, SupersedingSetsOnlyTheStatus) {
    struct Case {
        std::string before, after;
    };
    // A missing status is added after the last field, and an existing one is replaced where it
    // stands. Either way one blank line separates the block from the body, whether there were two
    // before or none.
    const Case cases[] = {
        {"---\ntitle: A\ntype: master\nversion: 2\n---\n\n\nBody",
         "---\ntitle: A\ntype: master\nversion: 2\nstatus: superseded\n---\n\nBody"},
        {"---\ntype: master\nstatus: current\nversion: 2\n---\nBody",
         "---\ntype: master\nstatus: superseded\nversion: 2\n---\n\nBody"},
    };
    for (const auto& c : cases) {
        TempVault v;
        v.write("n.md", c.before);
        ASSERT_TRUE(supersede_master_note(*VaultRoot::resolve(v.root()), "n.md").ok());
        EXPECT_EQ(v.read("n.md"), c.after);
    }
    TempVault v;
    v.write("plain.md", "no block");
    v.write("bad.md", "---\na: [\n---\nx");
    // A note with no block and a note with broken YAML fail with different messages, and both name
    // the note.
    EXPECT_EQ(supersede_master_note(*VaultRoot::resolve(v.root()), "plain.md").error(),
              "Could not parse front matter in plain.md when superseding.");
    EXPECT_THAT(supersede_master_note(*VaultRoot::resolve(v.root()), "bad.md").error(),
                ::testing::StartsWith("Invalid YAML in bad.md: "));
}

}  // namespace
}  // namespace qs
