// Moving a folder of many notes moves their index rows in one transaction: a copy of the
// program killed at any moment of the move leaves either every old row or every new one, so
// the index never lists half a folder.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>

#include "testing/child_processes.h"
#include "testing/command_harness.h"
#include "testing/temp_vault.h"
#include "testing/vault_index_rows.h"

namespace qs {
namespace {

using namespace qs::testing;

constexpr int kNotes = 400;

std::set<std::string> ids_under(const char* folder) {
    std::set<std::string> ids{"keep.md"};
    for (int i = 0; i < kNotes; ++i) ids.insert(std::string(folder) + "/n" + std::to_string(i) + ".md");
    return ids;
}

std::set<std::string> row_ids(const TempVault& vault) {
    std::set<std::string> ids;
    for (const auto& [id, row] : index_rows(vault.root())) ids.insert(id);
    return ids;
}

void indexed_folder(const TempVault& vault) {
    vault.write("keep.md", "stays");
    vault.mkdir("archive");
    for (int i = 0; i < kNotes; ++i)
        vault.write("big/n" + std::to_string(i) + ".md", "---\ntitle: Note " + std::to_string(i) + "\n---\nbody");
    Answer rebuilt = call("rebuild_vault_search_index", {{"vaultRoot", vault.root()}});
    ASSERT_TRUE(rebuilt.ok) << rebuilt.text;
}

Answer move_big(const TempVault& vault) {
    return call("move_vault_entry",
                {{"vaultRoot", vault.root()}, {"fromRelative", "big"}, {"toParentRelative", "archive"}});
}

TEST(FolderMove, TheRowsFollowTheFolder) {
    TempVault vault;
    indexed_folder(vault);
    ASSERT_EQ(row_ids(vault), ids_under("big"));
    Answer moved = move_big(vault);
    ASSERT_TRUE(moved.ok) << moved.text;
    EXPECT_EQ(row_ids(vault), ids_under("archive/big"));
    auto rows = index_rows(vault.root());
    EXPECT_EQ(rows["archive/big/n7.md"].absolute_path, vault.root() + "/archive/big/n7.md");
    EXPECT_EQ(rows["archive/big/n7.md"].body_text, "Note 7\nbody");
}

TEST(FolderMove, AKillDuringTheMoveLeavesTheOldRowsOrTheNewOnes) {
    // How long one move takes here, so that the kills fall inside it.
    std::chrono::microseconds span{};
    {
        TempVault vault;
        indexed_folder(vault);
        auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(move_big(vault).ok);
        span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    }
    std::mt19937 random(27);
    std::uniform_int_distribution<long> at(0, span.count());
    for (int attempt = 0; attempt < 12; ++attempt) {
        TempVault vault;
        indexed_folder(vault);
        auto delay = std::chrono::microseconds(at(random));
        bool killed = kill_child_after(delay, [&] { (void)move_big(vault); });
        std::set<std::string> ids = row_ids(vault);
        bool old_rows = ids == ids_under("big");
        bool new_rows = ids == ids_under("archive/big");
        EXPECT_TRUE(old_rows || new_rows)
            << "killed " << killed << " after " << delay.count() << " us: " << ids.size() << " rows";
        // The listing afterwards still works, and brings the rows to where the folder is on disk.
        Answer listed = call("list_vault_entries", {{"vaultRoot", vault.root()}});
        EXPECT_TRUE(listed.ok) << listed.text;
        bool moved_on_disk = vault.exists("archive/big");
        EXPECT_EQ(row_ids(vault), ids_under(moved_on_disk ? "archive/big" : "big")) << "moved " << moved_on_disk;
    }
}

// A move killed after the folder moved on disk and before its index step leaves rows that
// describe the old place; the next listing puts them where the notes are.
TEST(FolderMove, AMoveKilledBeforeItsIndexStepIsRepairedByTheNextListing) {
    TempVault vault;
    indexed_folder(vault);
    std::filesystem::rename(vault.path("big"), vault.path("archive/big"));
    ASSERT_EQ(row_ids(vault), ids_under("big"));
    Answer listed = call("list_vault_entries", {{"vaultRoot", vault.root()}});
    ASSERT_TRUE(listed.ok) << listed.text;
    EXPECT_EQ(row_ids(vault), ids_under("archive/big"));
    auto rows = index_rows(vault.root());
    EXPECT_EQ(rows["archive/big/n7.md"].absolute_path, vault.root() + "/archive/big/n7.md");
    EXPECT_EQ(rows["archive/big/n7.md"].body_text, "Note 7\nbody");
    Answer found =
        call("search_vault_by_keyword_frequency", {{"vaultRoot", vault.root()}, {"query", "note"}, {"limit", 1000}});
    ASSERT_TRUE(found.ok) << found.text;
    EXPECT_EQ(found.value.size(), static_cast<std::size_t>(kNotes));
    for (const auto& hit : found.value) EXPECT_TRUE(hit["relativePath"].get<std::string>().starts_with("archive/big/"));
}

}  // namespace
}  // namespace qs
