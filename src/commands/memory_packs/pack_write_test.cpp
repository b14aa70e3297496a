// A pack install writes its notes to temporary files first and names them together at the end:
// whatever way an install fails, no temporary file is left behind, every note it named is whole
// and has its row, and nothing after the failure is named.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "commands/memory_packs/pack_download.h"
#include "commands/memory_packs/test_support/zip_writer.h"
#include "support/safe_files.h"
#include "testing/command_harness.h"
#include "testing/temp_vault.h"
#include "testing/vault_index_rows.h"

namespace qs {
namespace {

using namespace qs::testing;
namespace fs = std::filesystem;

// Every entry below the folder, hidden ones included, folders marked by a trailing slash.
std::vector<std::string> entries_below(const fs::path& folder) {
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        found.push_back(fs::relative(it->path(), folder).generic_string() + (it->is_directory() ? "/" : ""));
    std::sort(found.begin(), found.end());
    return found;
}

TEST(PackInstallWrites, AFailedInstallLeavesNoTemporaryAndOnlyWholeNotes) {
    const std::string big(256 * 1024, 'b');
    const std::string long_name = std::string(300, 'n') + ".md";
    const std::string long_file_error = "Could not write pack file: File name too long (os error 36)";
    struct Case {
        const char* what;
        std::function<void(const TempVault&)> before;
        std::vector<ZipFixtureEntry> entries;
        std::string error;
        std::vector<std::string> left;     // below the pack folder
        std::vector<std::string> indexed;  // below the pack folder
    } cases[] = {
        {"a later note that cannot be named",
         nullptr,
         {{"a.md", big}, {"sub/b.md", "b"}, {long_name, "too long"}, {"c.md", "c"}},
         long_file_error,
         {"a.md", "sub/", "sub/b.md"},
         {"a.md", "sub/b.md"}},
        {"a later note that cannot be indexed",
         nullptr,
         {{"a.md", big}, {"z..refused.md", "r"}, {"zz.md", "z"}},
         "Invalid path.",
         {"a.md", "z..refused.md"},
         {"a.md"}},
        {"a later entry that cannot be read",
         nullptr,
         {{"a.md", big}, {"x.txt", "secret", 0, 1}, {"c.md", "c"}},
         "Could not read zip entry: x.txt is encrypted",
         {},
         {}},
        {"a later note whose folder cannot be made",
         [](const TempVault& v) { v.write("Quillstack-packs/p/sub", "mine"); },
         {{"a.md", big}, {"sub/b.md", "b"}},
         "Could not create folder: Not a directory (os error 20)",
         {"sub"},
         {}},
        {"a later note below an earlier one",
         nullptr,
         {{"a.md", big}, {"a.md/b.md", "b"}},
         "Invalid zip: a.md is both a note and a folder",
         {},
         {}},
    };
    for (const Case& c : cases) {
        TempVault vault;
        auto pv = resolve_pack_vault(vault.root());
        ASSERT_TRUE(pv.ok());
        ASSERT_TRUE(create_pack_folder(pv.value(), "p").ok());
        if (c.before) c.before(vault);
        auto result = install_pack_from_zip(pv.value(), "p", make_zip(c.entries), {});
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error(), c.error) << c.what;
        EXPECT_EQ(entries_below(vault.path("Quillstack-packs/p")), c.left) << c.what;
        for (const ZipFixtureEntry& entry : c.entries) {
            if (std::find(c.left.begin(), c.left.end(), entry.name) != c.left.end()) {
                EXPECT_EQ(vault.read("Quillstack-packs/p/" + entry.name), entry.data) << c.what << ": " << entry.name;
            }
        }
        std::vector<std::string> rows;
        for (const auto& [id, row] : index_rows(pv->root.text))
            rows.push_back(id.substr(std::string("Quillstack-packs/p/").size()));
        EXPECT_EQ(rows, c.indexed) << c.what;
    }
}

TEST(PackInstallWrites, NotesWhosePlaceIsTakenAreSkippedAndKeptAsTheyWere) {
    TempVault vault;
    auto pv = resolve_pack_vault(vault.root());
    ASSERT_TRUE(pv.ok());
    ASSERT_TRUE(create_pack_folder(pv.value(), "p").ok());
    vault.write("Quillstack-packs/p/mine.md", "my own");
    vault.mkdir("Quillstack-packs/p/folder.md");
    auto result = install_pack_from_zip(
        pv.value(), "p", make_zip({{"a.md", "a"}, {"mine.md", "pack"}, {"folder.md", "pack"}, {"b.md", "b"}}), {});
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->files_added, (std::vector<std::string>{"Quillstack-packs/p/a.md", "Quillstack-packs/p/b.md"}));
    EXPECT_EQ(result->files_skipped, 2u);
    EXPECT_EQ(entries_below(vault.path("Quillstack-packs/p")),
              (std::vector<std::string>{"a.md", "b.md", "folder.md/", "mine.md"}));
    EXPECT_EQ(vault.read("Quillstack-packs/p/a.md"), "a");
    EXPECT_EQ(vault.read("Quillstack-packs/p/mine.md"), "my own");
}

std::size_t temporaries_below(const fs::path& folder) {
    std::size_t count = 0;
    for (const std::string& entry : entries_below(folder))
        if (fs::path(entry).filename().string().starts_with(".qs-")) ++count;
    return count;
}

// An install killed part-way, before its notes were synced or while they were being named:
// once the program runs again (a listing, or the next install) no temporary is left, and a
// re-install gives every pack note its row, those named before the kill included.
TEST(PackInstallWrites, AKilledInstallLeavesNothingOnceTheProgramRunsAgain) {
    using Step = NewFileBatch::Step;
    struct Case {
        const char* what;
        Step step;
        int nth;
        bool listed_first;
    } cases[] = {
        {"killed at the sync, then listed", Step::Sync, 1, true},
        {"killed at the sync, then installed again", Step::Sync, 1, false},
        {"killed at a rename, then listed", Step::Name, 30, true},
        {"killed at a rename, then installed again", Step::Name, 30, false},
    };
    constexpr int kNotes = 60;
    std::vector<ZipFixtureEntry> entries;
    for (int i = 0; i < kNotes; ++i)
        entries.push_back({"notes/n" + std::to_string(i) + ".md", "kiwi " + std::to_string(i)});
    const std::string zip = make_zip(entries);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempVault vault;
        auto pv = resolve_pack_vault(vault.root());
        ASSERT_TRUE(pv.ok());
        ASSERT_TRUE(create_pack_folder(pv.value(), "p").ok());
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int met = 0;
            test_seams::new_file_batch_step.set([&](Step step) {
                if (step == c.step && ++met == c.nth) ::raise(SIGKILL);
            });
            (void)install_pack_from_zip(pv.value(), "p", zip, {});
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const fs::path pack = vault.path("Quillstack-packs");
        ASSERT_GT(temporaries_below(pack), 0u);
        if (c.listed_first) {
            ASSERT_TRUE(call("list_vault_entries", {{"vaultRoot", vault.root()}}).ok);
            EXPECT_EQ(temporaries_below(pack), 0u);
        }
        ASSERT_TRUE(create_pack_folder(pv.value(), "p").ok());
        auto again = install_pack_from_zip(pv.value(), "p", zip, {});
        ASSERT_TRUE(again.ok()) << again.error();
        EXPECT_EQ(temporaries_below(pack), 0u);
        auto rows = index_rows(vault.root());
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(kNotes));
        EXPECT_EQ(rows["Quillstack-packs/p/notes/n0.md"].body_text, "kiwi 0");
    }
}

// Runs `body` in a process whose id means nothing here: the first process of a new process
// namespace whose id there names no process here, where the system allows such namespaces,
// otherwise a plain child. Returns the pid of the child to wait for; its exit code is body's.
pid_t in_another_process(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child != 0) return child;
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) ::_exit(body());
    // The same user and group inside, so that the files written are the test's own.
    auto put = [](const char* file, const std::string& text) { std::ofstream(file) << text; };
    put("/proc/self/setgroups", "deny");
    put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
    put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
    // The first child is the namespace's first process, which must outlive the others.
    pid_t first = ::fork();
    if (first != 0) {
        int status = 0;
        ::waitpid(first, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    for (int attempt = 0; attempt < 5000; ++attempt) {
        pid_t next = ::fork();
        if (next == 0) {
            // This process table is still the one outside: the id taken here is free there.
            if (::access(("/proc/" + std::to_string(::getpid())).c_str(), F_OK) == 0) ::_exit(100);
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(next, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 100) ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    ::_exit(body());
}

// The clean-up of what killed installs left, at a listing and at the next install, removes
// nothing the program did not write, and nothing of an install still running in another
// process, whatever its process id means here.
TEST(PackInstallWrites, TheCleanUpLeavesUsersFilesAndLiveInstallsAlone) {
    TempVault vault;
    auto pv = resolve_pack_vault(vault.root());
    ASSERT_TRUE(pv.ok());
    ASSERT_TRUE(create_pack_folder(pv.value(), "p").ok());
    const std::vector<std::string> users = {
        ".qs-batch-999999999-my journal.md", "notes/.qs-batch-999999999-my journal.md",
        "Quillstack-packs/.qs-batch-999999999-my journal.md", "Quillstack-packs/p/.qs-batch-999999999-x"};
    for (const std::string& name : users) vault.write(name, "mine");
    fs::create_symlink("target.md", vault.path("notes/.qs-batch-999999999-link"));

    constexpr int kNotes = 40;
    std::vector<ZipFixtureEntry> entries;
    for (int i = 0; i < kNotes; ++i) entries.push_back({"n" + std::to_string(i) + ".md", "live " + std::to_string(i)});
    const std::string zip = make_zip(entries);
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t live = in_another_process([&] {
        // Waits, once every note is written and before any is named, until the other side says go.
        test_seams::new_file_batch_step.set([&](NewFileBatch::Step step) {
            if (step != NewFileBatch::Step::Sync) return;
            char byte = 1;
            if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(2);
        });
        auto installed = install_pack_from_zip(pv.value(), "p", zip, {});
        return installed.ok() && installed->files_added.size() == kNotes ? 0 : 1;
    });
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const fs::path packs = vault.path("Quillstack-packs");
    const std::size_t live_temporaries = temporaries_below(packs);
    ASSERT_GE(live_temporaries, static_cast<std::size_t>(kNotes));
    ASSERT_TRUE(call("list_vault_entries", {{"vaultRoot", vault.root()}}).ok);
    ASSERT_TRUE(create_pack_folder(pv.value(), "other").ok());
    EXPECT_EQ(temporaries_below(packs), live_temporaries);
    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(live, &status, 0), live);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);

    for (const std::string& name : users) EXPECT_EQ(vault.read(name), "mine") << name;
    EXPECT_TRUE(fs::is_symlink(vault.path("notes/.qs-batch-999999999-link")));
    for (int i = 0; i < kNotes; ++i)
        EXPECT_EQ(vault.read("Quillstack-packs/p/n" + std::to_string(i) + ".md"), "live " + std::to_string(i));
    // Only the user's own file of that name is left in the packs folder.
    EXPECT_EQ(temporaries_below(packs), 2u);
}

}  // namespace
}  // namespace qs
