#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "commands/vault/tree/entry_commands.h"
#include "commands/vault/tree/vault_watcher.h"
#include "support/safe_files.h"
#include "testing/temp_vault.h"

namespace qs {
namespace {

using namespace std::chrono_literals;
using qs::testing::TempVault;
using Paths = std::vector<std::string>;

// Keeps the watcher's reports and waits for the next one.
class Reports {
public:
    std::function<void(const WatchReport&)> callback() {
        return [this](const WatchReport& r) {
            std::lock_guard lock(m_mutex);
            m_reports.push_back(r);
            m_changed.notify_all();
        };
    }
    // The next report when one came within `limit`.
    std::optional<WatchReport> next(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, limit, [&] { return m_reports.size() > m_seen; })) return std::nullopt;
        return m_reports[m_seen++];
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<WatchReport> m_reports;
    std::size_t m_seen = 0;
};

constexpr auto kQuiet = 40ms;
// A report that is due comes within this; one that is not due would have come long before it.
constexpr auto kWait = 5s;
constexpr auto kSilence = 600ms;

// Whether every wanted path is reported, or a folder above it is.
bool covers(const Paths& reported, const Paths& wanted) {
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
        return std::any_of(reported.begin(), reported.end(), [&](const std::string& r) {
            return w == r || (w.size() > r.size() && w.starts_with(r) && w[r.size()] == '/');
        });
    });
}

FolderWatchOptions quickly(std::size_t folder_limit = 0) { return FolderWatchOptions{kQuiet, folder_limit}; }

TEST(FolderWatcher, ReportsWhatAListingShowsAndNothingElse) {
    struct Case {
        const char* what;
        std::function<void(const TempVault&)> change;
        std::optional<Paths> paths;  // no value: no report; an empty list: the whole vault
    };
    const Case cases[] = {
        {"a note written", [](const TempVault& v) { v.write("Inbox/new.md", "x"); }, Paths{"Inbox/new.md"}},
        {"a note in capitals", [](const TempVault& v) { v.write("LOUD.MD", "x"); }, Paths{"LOUD.MD"}},
        {"a folder made", [](const TempVault& v) { v.mkdir("Проекты"); }, Paths{"Проекты"}},
        {"a note deleted", [](const TempVault& v) { std::filesystem::remove(v.path("Inbox/old.md")); },
         Paths{"Inbox/old.md"}},
        {"an image", [](const TempVault& v) { v.write("Inbox/diagram one.png", "png"); }, std::nullopt},
        {"the index", [](const TempVault& v) { v.write(".corvan/index.sqlite-journal", "j"); }, std::nullopt},
        {"a note inside another program's dot-folder", [](const TempVault& v) { v.write(".git/x.md", "x"); },
         std::nullopt},
        {"a dot-folder made", [](const TempVault& v) { v.mkdir(".trash"); }, std::nullopt},
        {"a dot-file note", [](const TempVault& v) { v.write("Inbox/.draft.md", "x"); }, std::nullopt},
        {"a folder renamed", [](const TempVault& v) { std::filesystem::rename(v.path("Inbox"), v.path("Inbox 2")); },
         Paths{"Inbox", "Inbox 2"}},
        {"a folder and a note in it", [](const TempVault& v) { v.write("Later/deeper/n.md", "x"); }, Paths{"Later"}},
        {"the vault folder itself moved away and back",
         [](const TempVault& v) {
             auto away = v.path().string() + "-away";
             std::filesystem::rename(v.path(), away);
             std::filesystem::rename(away, v.path());
         },
         Paths{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempVault vault;
        vault.write("Inbox/old.md", "old");
        vault.write(".corvan/index.sqlite", "db");
        vault.mkdir(".git");
        Reports reports;
        FolderWatcher watcher(vault.path(), quickly(), reports.callback());
        ASSERT_TRUE(watcher.running());
        c.change(vault);
        auto report = reports.next(c.paths ? kWait : kSilence);
        ASSERT_EQ(report.has_value(), c.paths.has_value());
        if (!report) continue;
        EXPECT_EQ(report->everything, c.paths->empty());
        EXPECT_EQ(report->paths, *c.paths);
        EXPECT_FALSE(report->partial);
    }
}

TEST(FolderWatcher, WatchesFoldersMadeAfterItStartedAndTakesABurstAsOne) {
    TempVault vault;
    Reports reports;
    // Quiet long enough that a busy machine still writes the twenty files as one burst.
    FolderWatcher watcher(vault.path(), FolderWatchOptions{300ms, 0}, reports.callback());
    ASSERT_TRUE(watcher.running());
    vault.mkdir("later/deeper");
    ASSERT_TRUE(reports.next(kWait));
    Paths written;
    for (int i = 0; i < 20; ++i) {
        written.push_back("later/deeper/n" + std::to_string(i) + ".md");
        vault.write(written.back(), "x");
    }
    std::sort(written.begin(), written.end());
    auto burst = reports.next(kWait);
    ASSERT_TRUE(burst);
    EXPECT_EQ(burst->paths, written);
    EXPECT_FALSE(reports.next(kSilence));
}

TEST(FolderWatcher, LeavesOutTheProgramsOwnWritesButNotAnotherProgramsChangeAfterThem) {
    struct Case {
        const char* what;
        std::function<void(const TempVault&)> after_ours;  // another program, right after the save
        bool reported;
    };
    const Case cases[] = {
        {"nothing else", [](const TempVault&) {}, false},
        {"written again in place", [](const TempVault& v) { v.write("Inbox/plan.md", "theirs"); }, true},
        {"replaced by a rename",
         [](const TempVault& v) {
             v.write("Inbox/.plan.md.swp", "theirs");
             std::filesystem::rename(v.path("Inbox/.plan.md.swp"), v.path("Inbox/plan.md"));
         },
         true},
        {"deleted", [](const TempVault& v) { std::filesystem::remove(v.path("Inbox/plan.md")); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempVault vault;
        vault.write("Inbox/plan.md", "before");
        Reports reports;
        FolderWatcher watcher(vault.path(), quickly(), reports.callback());
        ASSERT_TRUE(watcher.running());
        ASSERT_TRUE(write_file_atomic(vault.path("Inbox/plan.md"), "ours").ok());
        ASSERT_TRUE(write_file_atomic(vault.path("Inbox/new.md"), "ours").ok());
        c.after_ours(vault);
        auto report = reports.next(c.reported ? kWait : kSilence);
        ASSERT_EQ(report.has_value(), c.reported);
        if (report) {
            EXPECT_EQ(report->paths, Paths{"Inbox/plan.md"});
        }
    }
}

TEST(FolderWatcher, LeavesOutTheProgramsOwnFoldersMovesAndDeletions) {
    struct Case {
        const char* what;
        std::function<void(const TempVault&)> ours;
        std::function<void(const TempVault&)> theirs;  // right after ours, in the same burst
        std::optional<Paths> paths;                    // no value: no report
    };
    auto ok = [](const auto& result) { ASSERT_TRUE(result.ok()) << result.error(); };
    const Case cases[] = {
        {"a folder made", [&](const TempVault& v) { ok(create_vault_subfolder(v.root(), "New", "Deeper")); },
         [](const TempVault&) {}, std::nullopt},
        {"a note renamed", [&](const TempVault& v) { ok(rename_vault_entry(v.root(), "Inbox/plan.md", "done.md")); },
         [](const TempVault&) {}, std::nullopt},
        // What a folder that arrives holds cannot be told from what another program put in it
        // before its watch began, so that is reported, not the folder.
        {"a folder moved", [&](const TempVault& v) { ok(move_vault_entry(v.root(), "Inbox", "Archive")); },
         [](const TempVault&) {}, Paths{"Archive/Inbox/plan.md"}},
        {"a note deleted", [&](const TempVault& v) { ok(delete_vault_entry(v.root(), "Inbox/plan.md")); },
         [](const TempVault&) {}, std::nullopt},
        {"a note deleted, then written again by another program",
         [&](const TempVault& v) { ok(delete_vault_entry(v.root(), "Inbox/plan.md")); },
         [](const TempVault& v) { v.write("Inbox/plan.md", "theirs"); }, Paths{"Inbox/plan.md"}},
        {"a folder moved, then a note written into it by another program",
         [&](const TempVault& v) { ok(move_vault_entry(v.root(), "Inbox", "Archive")); },
         [](const TempVault& v) { v.write("Archive/Inbox/theirs.md", "theirs"); }, Paths{"Archive/Inbox/theirs.md"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempVault vault;
        vault.write("Inbox/plan.md", "plan");
        vault.mkdir("Archive");
        Reports reports;
        FolderWatcher watcher(vault.path(), quickly(), reports.callback());
        ASSERT_TRUE(watcher.running());
        c.ours(vault);
        c.theirs(vault);
        auto report = reports.next(c.paths ? kWait : kSilence);
        ASSERT_EQ(report.has_value(), c.paths.has_value());
        // Another program's note is reported by its own path, or by a folder that holds it.
        if (!report) continue;
        // A busy machine may split the two programs' changes into two bursts.
        Paths reported = report->paths;
        while (auto more = reports.next(kSilence))
            reported.insert(reported.end(), more->paths.begin(), more->paths.end());
        EXPECT_TRUE(covers(reported, *c.paths)) << ::testing::PrintToString(reported);
    }
}

TEST(FolderWatcher, StartsAgainWhenTheVaultFolderIsMadeAgain) {
    TempVault vault;
    vault.write("Inbox/old.md", "old");
    Reports reports;
    FolderWatcher watcher(vault.path(), quickly(), reports.callback());
    ASSERT_TRUE(watcher.running());
    std::filesystem::remove_all(vault.path());
    auto gone = reports.next(kWait);
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->everything);
    vault.mkdir("");
    auto back = reports.next(kWait);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->everything);
    vault.write("after.md", "x");
    auto after = reports.next(kWait);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->paths, Paths{"after.md"});
    EXPECT_TRUE(watcher.running());
}

TEST(FolderWatcher, SaysOnceThatFoldersPastTheLimitAreNotWatched) {
    TempVault vault;
    vault.mkdir("a");
    Reports reports;
    {
        // The root and "a" fit; a third folder found at the start does not.
        vault.mkdir("b");
        FolderWatcher full(vault.path(), quickly(2), reports.callback());
        ASSERT_TRUE(full.running());
        EXPECT_FALSE(full.complete());
        std::filesystem::remove(vault.path("b"));
    }
    FolderWatcher watcher(vault.path(), quickly(2), reports.callback());
    ASSERT_TRUE(watcher.running());
    EXPECT_TRUE(watcher.complete());
    vault.mkdir("c");
    auto first = reports.next(kWait);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->partial);
    EXPECT_EQ(first->paths, Paths{"c"});
    EXPECT_FALSE(watcher.complete());
    vault.write("a/note.md", "x");
    auto second = reports.next(kWait);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->partial);
    EXPECT_EQ(second->paths, Paths{"a/note.md"});
    // What lies in the folder left unwatched is not seen.
    vault.write("c/unseen.md", "x");
    EXPECT_FALSE(reports.next(kSilence));
}

TEST(FolderWatcher, AFolderThatIsNotThereIsNotWatched) {
    TempVault vault;
    Reports reports;
    FolderWatcher watcher(vault.path("missing"), quickly(), reports.callback());
    EXPECT_FALSE(watcher.running());
}

}  // namespace
}  // namespace qs
