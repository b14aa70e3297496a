/*
 * Checks that listing a vault at chosen paths returns what a whole listing holds there, and that
 * the search index is brought in line at those paths and left alone elsewhere. A table of vault
 * changes compares the two listings as JSON, the whole one cut down to the expected paths by the
 * helpers at the top. The other tests cover a folder link, index rows after notes change or
 * vanish, and a root that does not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "commands/vault/tree/vault_listing.h"
#include "testing/temp_vault.h"
#include "testing/vault_index_rows.h"

namespace qs {
namespace {

using qs::testing::TempVault;
using Paths = std::vector<std::string>;

// A front-matter fact that is not set is left out of the JSON, so comparing two arrays also
// catches a fact that just one side has.
Json as_json(const std::vector<VaultEntry>& entries) {
    Json j = Json::array();
    for (const auto& e : entries) j.push_back(e);
    return j;
}

// The slash test keeps names with a common start apart: for "New", "New/a.md" has '/' at index 3
// and counts, while "New-old.md" has '-' there and does not.
bool at_or_below(const std::string& path, const Paths& paths) {
    for (const auto& p : paths)
        if (path == p || (path.size() > p.size() && path.starts_with(p) && path[p.size()] == '/')) return true;
    return false;
}

// The part of a whole listing that the paths stand for.
Json whole_listing_at(const TempVault& vault, const Paths& paths) {
    auto all = list_vault_entries(vault.root());
    EXPECT_TRUE(all.ok()) << all.error();
    std::vector<VaultEntry> kept;
    for (const auto& e : *all)
        if (at_or_below(e.relative_path, paths)) kept.push_back(e);
    return as_json(kept);
}

TEST(VaultListingForPaths, HoldsWhatAWholeListingHoldsThere) {
    struct Case {
        const char* what;
        std::function<void(const TempVault&)> change;
        Paths asked;
        Paths expected;  // relative paths of the reply
    };
    // Expected paths stand in byte order, as the reply does. Asking for "New/a.md", "New" and
    // "New-old.md" visits "New" first, then "New-old.md" ('-' sorts before '/'), which is missing,
    // then "New/a.md". The walk of "New" has to be remembered past the missing name, or the note
    // would be listed twice before duplicates are dropped.
    const Case cases[] = {
        {"a note's front matter changed",
         [](const TempVault& v) {
             v.write("Inbox/plan.md", "---\ntype: master\nstatus: current\nsearchable: false\n---\n");
         },
         {"Inbox/plan.md"},
         {"Inbox/plan.md"}},
        {"a folder made with notes in it",
         [](const TempVault& v) { v.write("New/deeper/a.md", "a"); },
         {"New"},
         {"New", "New/deeper", "New/deeper/a.md"}},
        {"a folder and a note inside it, asked for both",
         [](const TempVault& v) { v.write("New/a.md", "a"); },
         {"New/a.md", "New", "New-old.md"},
         {"New", "New/a.md"}},
        {"a note deleted",
         [](const TempVault& v) { std::filesystem::remove(v.path("Inbox/plan.md")); },
         {"Inbox/plan.md"},
         {}},
        {"a folder deleted", [](const TempVault& v) { std::filesystem::remove_all(v.path("Inbox")); }, {"Inbox"}, {}},
        {"the index folder", [](const TempVault& v) { v.write(".corvan/x.md", "x"); }, {".corvan/x.md", ".corvan"}, {}},
        {"a file that is not a note", [](const TempVault& v) { v.write("Inbox/a.png", "png"); }, {"Inbox/a.png"}, {}},
        {"spelled with a backslash and slashes around",
         [](const TempVault&) {},
         {"/Inbox\\plan.md/"},
         {"Inbox/plan.md"}},
        {"a path leaving the vault", [](const TempVault&) {}, {"../outside.md", "Inbox/../Inbox/plan.md"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempVault vault;
        vault.write("Inbox/plan.md", "# Plan");
        vault.write("Other/keep.md", "keep");
        c.change(vault);
        auto reply = list_vault_entries_for_paths(vault.root(), c.asked);
        ASSERT_TRUE(reply.ok()) << reply.error();
        Paths got;
        for (const auto& e : *reply) got.push_back(e.relative_path);
        EXPECT_EQ(got, c.expected);
        // The check above settles which paths come back; this one compares their types, names and
        // front-matter facts with those of a whole listing.
        EXPECT_EQ(as_json(*reply), whole_listing_at(vault, c.expected));
    }
}

TEST(VaultListingForPaths, NothingBeyondALink) {
    TempVault vault;
    TempVault outside;
    outside.write("secret.md", "---\ntype: secret\n---\n");
    // Asked for "linked/secret.md", the listing must open the parent "linked" without following
    // it, which fails. Asked for "linked" itself, it sees a link, not a folder, and the name has
    // no "md" extension, so both give nothing.
    std::filesystem::create_directory_symlink(outside.path(), vault.path("linked"));
    auto reply = list_vault_entries_for_paths(vault.root(), {"linked/secret.md", "linked"});
    ASSERT_TRUE(reply.ok()) << reply.error();
    // The link itself is listed as a whole listing lists it: not entered, and not a note.
    EXPECT_EQ(as_json(*reply), whole_listing_at(vault, {"linked"}));
    for (const auto& e : *reply) EXPECT_NE(e.relative_path, "linked/secret.md");
}

TEST(VaultListingForPaths, BringsTheIndexInLineAtThePathsAlone) {
    TempVault vault;
    vault.write("Inbox/a.md", "alpha");
    vault.write("Inbox/b.md", "beta");
    vault.write("Inbox/old.md", "old");
    vault.write("Inbox 2/c.md", "gamma");
    vault.write("keep.md", "keep");
    ASSERT_TRUE(list_vault_entries(vault.root()).ok());  // the first listing builds the index
    // The embedding serves as a marker: it shows whether the row of an unchanged note was kept,
    // for one path asked for later and one not.
    for (const char* id : {"Inbox/b.md", "keep.md"}) qs::testing::set_embedding(vault.root(), id);

    vault.write("Inbox/a.md", "alpha changed");
    vault.write("Inbox/b.md", "beta");  // written again, the same
    std::filesystem::remove(vault.path("Inbox/old.md"));
    vault.write("Inbox/new.md", "new");
    vault.write("elsewhere.md", "not asked for");
    ASSERT_TRUE(
        list_vault_entries_for_paths(vault.root(), {"Inbox/a.md", "Inbox/b.md", "Inbox/old.md", "Inbox/new.md"}).ok());
    auto rows = qs::testing::index_rows(vault.root());
    EXPECT_EQ(rows["Inbox/a.md"].body_text, "alpha changed");
    EXPECT_FALSE(rows["Inbox/a.md"].embedding);
    EXPECT_TRUE(rows["Inbox/b.md"].embedding) << "an unchanged note keeps its vector";
    EXPECT_EQ(rows.count("Inbox/old.md"), 0u);
    EXPECT_EQ(rows.count("Inbox/new.md"), 1u);
    EXPECT_EQ(rows.count("elsewhere.md"), 0u) << "a path not asked for is not looked at";
    EXPECT_TRUE(rows["keep.md"].embedding);

    std::filesystem::remove_all(vault.path("Inbox"));
    ASSERT_TRUE(list_vault_entries_for_paths(vault.root(), {"Inbox"}).ok());
    rows = qs::testing::index_rows(vault.root());
    Paths ids;
    for (const auto& [id, row] : rows) ids.push_back(id);
    // "Inbox 2/c.md" must outlive the removal of "Inbox", whose name it merely starts with.
    // "elsewhere.md" is on disk but still has no row, as no call named it.
    EXPECT_EQ(ids, (Paths{"Inbox 2/c.md", "keep.md"}));

    TempVault empty;
    // A missing path is still handed to the index, since a row might have to go, yet that must not
    // create the index folder.
    ASSERT_TRUE(list_vault_entries_for_paths(empty.root(), {"gone.md"}).ok());
    EXPECT_FALSE(empty.exists(".corvan")) << "a vault without notes gets no index";
}

TEST(VaultListingForPaths, AVaultThatIsGoneFailsAsTheListingDoes) {
    TempVault vault;
    std::string root = vault.root() + "/missing";
    auto reply = list_vault_entries_for_paths(root, {"a.md"});
    auto whole = list_vault_entries(root);
    ASSERT_FALSE(reply.ok());
    ASSERT_FALSE(whole.ok());
    EXPECT_EQ(reply.error(), whole.error());
}

}  // namespace
}  // namespace qs
