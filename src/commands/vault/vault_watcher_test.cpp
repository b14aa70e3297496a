#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>

#include "commands/vault/vault_watcher.h"
#include "testing/temp_vault.h"

namespace qs {
namespace {

using namespace std::chrono_literals;
using qs::testing::TempVault;

// Counts the watcher's reports and waits for the next one.
class Reports {
public:
    std::function<void()> callback() {
        return [this] {
            std::lock_guard lock(m_mutex);
            ++m_count;
            m_changed.notify_all();
        };
    }
    // True when a report came within `limit`.
    bool next(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        int seen = m_seen;
        bool came = m_changed.wait_for(lock, limit, [&] { return m_count > seen; });
        m_seen = m_count;
        return came;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
    int m_seen = 0;
};

constexpr auto kQuiet = 40ms;
// A report that is due comes within this; one that is not due would have come long before it.
constexpr auto kWait = 5s;
constexpr auto kSilence = 600ms;

TEST(FolderWatcher, ReportsWhatAListingShowsAndNothingElse) {
    struct Case {
        const char* what;
        std::function<void(const TempVault&)> change;
        bool reported;
    };
    const Case cases[] = {
        {"a note written", [](const TempVault& v) { v.write("Inbox/new.md", "x"); }, true},
        {"a note in capitals", [](const TempVault& v) { v.write("LOUD.MD", "x"); }, true},
        {"a folder made", [](const TempVault& v) { v.mkdir("Проекты"); }, true},
        {"a note deleted", [](const TempVault& v) { std::filesystem::remove(v.path("Inbox/old.md")); }, true},
        {"an image", [](const TempVault& v) { v.write("Inbox/diagram one.png", "png"); }, false},
        {"the index", [](const TempVault& v) { v.write(".corvan/index.sqlite-journal", "j"); }, false},
        {"a note inside another program's dot-folder", [](const TempVault& v) { v.write(".git/x.md", "x"); }, false},
        {"a dot-folder made", [](const TempVault& v) { v.mkdir(".trash"); }, false},
        {"a dot-file note", [](const TempVault& v) { v.write("Inbox/.draft.md", "x"); }, false},
        {"a folder renamed", [](const TempVault& v) { std::filesystem::rename(v.path("Inbox"), v.path("Inbox 2")); },
         true},
        {"the vault folder itself moved away and back",
         [](const TempVault& v) {
             auto away = v.path().string() + "-away";
             std::filesystem::rename(v.path(), away);
             std::filesystem::rename(away, v.path());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempVault vault;
        vault.write("Inbox/old.md", "old");
        vault.write(".corvan/index.sqlite", "db");
        vault.mkdir(".git");
        Reports reports;
        FolderWatcher watcher(vault.path(), kQuiet, reports.callback());
        ASSERT_TRUE(watcher.running());
        c.change(vault);
        EXPECT_EQ(reports.next(c.reported ? kWait : kSilence), c.reported);
    }
}

TEST(FolderWatcher, WatchesFoldersMadeAfterItStartedAndTakesABurstAsOne) {
    TempVault vault;
    Reports reports;
    // Quiet long enough that a busy machine still writes the twenty files as one burst.
    FolderWatcher watcher(vault.path(), 300ms, reports.callback());
    ASSERT_TRUE(watcher.running());
    vault.mkdir("later/deeper");
    ASSERT_TRUE(reports.next(kWait));
    for (int i = 0; i < 20; ++i) vault.write("later/deeper/n" + std::to_string(i) + ".md", "x");
    EXPECT_TRUE(reports.next(kWait));
    EXPECT_FALSE(reports.next(kSilence));
}

TEST(FolderWatcher, AFolderThatIsNotThereIsNotWatched) {
    TempVault vault;
    Reports reports;
    FolderWatcher watcher(vault.path("missing"), kQuiet, reports.callback());
    EXPECT_FALSE(watcher.running());
}

}  // namespace
}  // namespace qs
