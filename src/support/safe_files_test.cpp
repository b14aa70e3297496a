/*
 * Runs the reading, writing and batch functions against real files in a temporary folder and
 * compares what they answer with what is then on disk. Bounded reads are checked at the edge of
 * the limit, and reads below a root by each of the two ways the opening code has. The write tests
 * list the whole folder afterwards, so a leftover temporary or lock shows up as an extra name. The
 * batch clean-up needs writers in other processes, so those are forked and steered through pipes.
 */
#include "support/safe_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>

#include "testing/temp_dir.h"

namespace qs {
namespace {

// The limit is inclusive: with limit 4 the reader asks for up to 5 bytes, so "abcd" (4 read) is
// returned and "abcde" (5 read) is none. With limit 0 it still asks for one byte, which tells an
// empty file from "a".
TEST(ReadFileTextWithin, AnswersNoneForMoreThanTheLimitAndReadsNoFurther) {
    testing::TempDir dir;
    struct Case {
        std::string content;
        std::size_t limit;
        std::optional<std::string> text;  // none: over the limit
        std::string failure;
    } cases[] = {
        {"abcd", 4, "abcd", ""},
        {"abcde", 4, std::nullopt, ""},
        {"", 0, "", ""},
        {"a", 0, std::nullopt, ""},
        {"\xff\xfe", 4, std::nullopt, "stream did not contain valid UTF-8"},
        // Over the limit is answered before the text is checked: the bytes past it are not read.
        {"abcd\xff", 4, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        auto path = dir.path() / "f.md";
        // The stream is a temporary, closed at the end of the statement, so the content has
        // reached the file before it is read. Truncation keeps the previous case's longer content
        // from showing through.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        auto read = read_file_text_within(path, c.limit);
        if (!c.failure.empty()) {
            ASSERT_FALSE(read.ok()) << c.content;
            EXPECT_EQ(read.error(), c.failure);
            continue;
        }
        ASSERT_TRUE(read.ok()) << read.error();
        // Compared as optionals, so an empty file (a text of no bytes) and a file over the limit
        // (none) stay different answers.
        EXPECT_EQ(*read, c.text) << c.content << " within " << c.limit;
    }
}

// With limit 8 the buffer is 9 bytes whatever size is reported, and a ninth byte read means none.
// With 1 MiB the reader starts from 4097 bytes and goes on until a read returns nothing.
TEST(ReadFileTextWithin, HoldsForAFileWhoseReportedSizeIsNotItsContent) {
    // Files under /proc report a size of 0 but have content: a checked size promises nothing.
    auto small = read_file_text_within("/proc/self/status", 8);
    ASSERT_TRUE(small.ok()) << small.error();
    EXPECT_EQ(*small, std::nullopt);
    auto whole = read_file_text_within("/proc/self/status", 1 << 20);
    ASSERT_TRUE(whole.ok()) << whole.error();
    ASSERT_TRUE(whole->has_value());
    EXPECT_NE((*whole)->find("Name:"), std::string::npos);
}

// Lists the folder itself, not what is below it. Names starting with a dot are included, which is
// what makes leftover batch files visible to the tests.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A file that cannot be opened gives an empty string too, so an expected content should not be
// empty where the file's existence matters.
std::string content_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A read below a root never follows a link on the way, whichever way the kernel offers.
TEST(OpenBelow, ReadsOnlyWhatLiesBelowTheRootWithoutLinks) {
    testing::TempDir dir;
    fs::path root = fs::canonical(dir.path()) / "root";
    fs::create_directories(root / "sub");
    fs::create_directories(dir.path() / "outside");
    std::ofstream(root / "sub" / "note.md") << "inside";
    std::ofstream(dir.path() / "outside" / "secret.md") << "outside";
    // Two of the four links (alias.md and inner) stay inside the root: they must be refused as
    // well, since any link on the way is, not just one that leads out.
    fs::create_symlink(root / "sub" / "note.md", root / "sub" / "alias.md");
    fs::create_symlink(dir.path() / "outside" / "secret.md", root / "leak.md");
    fs::create_directory_symlink(dir.path() / "outside", root / "door");
    fs::create_directory_symlink(root / "sub", root / "inner");
    // Copied into a string, because a later strerror call may overwrite the buffer it returned.
    const std::string loop = ::strerror(ELOOP);
    // An empty failure matches any message. The two folder links need that: openat2 reports ELOOP
    // for them, while the component walk opens them with O_DIRECTORY and O_NOFOLLOW and gets
    // ENOTDIR.
    struct Case {
        fs::path path;
        std::string text;     // empty: refused
        std::string failure;  // part of the message
    } cases[] = {
        {root / "sub" / "note.md", "inside", ""},
        {root / "sub" / "alias.md", "", loop},
        {root / "leak.md", "", loop},
        {root / "door" / "secret.md", "", ""},
        {root / "inner" / "note.md", "", ""},
        {dir.path() / "outside" / "secret.md", "", kPathEscapesText},
        {root / "sub", "", ::strerror(EISDIR)},
    };
    for (bool component_walk : {false, true}) {
        // True forces the component walk; false leaves the choice to open_beneath, which falls
        // back to the walk by itself where openat2 is not available.
        test_seams::use_component_walk = component_walk;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path.string() + (component_walk ? " by components" : " at once"));
            auto read = read_regular_file_text_below(root, c.path, 1024);
            if (!c.text.empty()) {
                ASSERT_TRUE(read.ok()) << read.error();
                EXPECT_EQ(read->value_or(""), c.text);
            } else {
                ASSERT_FALSE(read.ok());
                EXPECT_NE(read.error().find(c.failure), std::string::npos) << read.error();
            }
        }
    }
    // The seam is a process-wide flag, so it is put back for the tests that run after this one.
    test_seams::use_component_walk = false;
}

TEST(SafeWrites, AnyValidNameCanBeCreatedAndReplacedLeavingNothingBeside) {
    testing::TempDir dir;
    // The longest name the system allows leaves no room for a temporary name built from it.
    for (std::size_t length : {4u, 200u, 244u, 255u}) {
        // The suffix takes 3 bytes: for 255 that makes 252 letters and ".md", exactly the longest
        // name.
        const std::string name = std::string(length - 3, 'n') + ".md";
        const fs::path path = dir.path() / name;
        ASSERT_TRUE(write_file_atomic(path, "first").ok()) << length;
        // A replacement is a new file, so the old mode has to be carried over to it. Under the
        // common umask 022 a fresh file would get 0644, which the check for 0640 below would
        // catch.
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        Status replaced = write_file_atomic(path, "second");
        ASSERT_TRUE(replaced.ok()) << length << ": " << replaced.error();
        EXPECT_EQ(content_of(path), "second");
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << length;

        const fs::path created = dir.path() / (std::string(length - 3, 'c') + ".md");
        Status made = create_file_exclusive(created, "new");
        ASSERT_TRUE(made.ok()) << length << ": " << made.error();
        EXPECT_EQ(content_of(created), "new");
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{name, created.filename().string()})) << length;
        // The next length expects a listing of exactly its own two names, so both files have to go
        // first.
        fs::remove(path);
        fs::remove(created);
    }
}

TEST(SafeWrites, ExclusiveCreationNeverReplacesAndLeavesNothingWhenRefused) {
    testing::TempDir dir;
    std::ofstream(dir.path() / "old.md") << "kept";
    // The target is relative to the folder: a creation that followed the link would add gone.md,
    // and the listing at the end would show it.
    fs::create_symlink("gone.md", dir.path() / "dangling.md");
    for (const char* name : {"old.md", "dangling.md"}) {
        Status made = create_file_exclusive(dir.path() / name, "new");
        ASSERT_FALSE(made.ok()) << name;
        EXPECT_EQ(made.error(), "File exists (os error 17)");
    }
    EXPECT_EQ(content_of(dir.path() / "old.md"), "kept");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path() / "dangling.md")));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"old.md", "dangling.md"}));
}

TEST(SafeWrites, APendingFileDroppedUncommittedLeavesNoTrace) {
    testing::TempDir dir;
    std::ofstream(dir.path() / "note.md") << "old";
    {
        // The inner scope ends without a commit, so the destructor has run before the folder is
        // looked at.
        auto pending = PendingFile::open_in(dir.path());
        ASSERT_TRUE(pending.ok()) << pending.error();
        ASSERT_TRUE(pending->write("half written").ok());
    }
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"note.md"}));
    EXPECT_EQ(content_of(dir.path() / "note.md"), "old");

    // The folder is needed as soon as the file is opened, so a missing one fails here and not at
    // the commit.
    auto missing = PendingFile::open_in(dir.path() / "no-such-folder");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

// A folder open for the length of a test.
struct OpenFolder {
    explicit OpenFolder(const fs::path& path) : fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OpenFolder() { ::close(fd); }
    // A copy would close the same descriptor a second time, perhaps after its number had been
    // given to another file.
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int fd;
};

TEST(NewFileBatch, NamesSyncedFilesOnlyWhereNothingStandsAndLeavesNoTemporaries) {
    testing::TempDir dir;
    fs::create_directories(dir.path() / "sub");
    std::ofstream(dir.path() / "old.md") << "kept";
    const std::string whole(300 * 1024, 'w');
    {
        // Declared before the batch and so destroyed after it: the batch's destructor still finds
        // open the folders its files were to be named in.
        OpenFolder top(dir.path()), sub(dir.path() / "sub");
        NewFileBatch batch;
        // Refused because begin has not run. It takes no index either: the files added below are 0
        // (a.md), 1 (sub/b.md), 2 (old.md) and 3 (never.md).
        EXPECT_FALSE(batch.add(top.fd, "a.md", whole).ok());
        ASSERT_TRUE(batch.begin(top.fd).ok());
        ASSERT_TRUE(batch.add(top.fd, "a.md", whole).ok());
        ASSERT_TRUE(batch.add(sub.fd, "b.md", "b").ok());
        // A taken name is no obstacle to adding, as the name is only claimed at the commit.
        ASSERT_TRUE(batch.add(top.fd, "old.md", "replaced?").ok());
        // Never committed, so its temporary is left for the end of the batch to remove.
        ASSERT_TRUE(batch.add(sub.fd, "never.md", "never named").ok());
        // Only what was synced is ever named.
        EXPECT_FALSE(batch.commit(0).ok());
        // A folder put where a file is to stand, after the file was written.
        fs::create_directories(dir.path() / "sub" / "b.md");
        ASSERT_TRUE(batch.sync().ok());
        auto named = batch.commit(0);
        ASSERT_TRUE(named.ok()) << named.error();
        EXPECT_TRUE(named.value());
        // A taken name is an answer of false and not a failure, whether a folder (1) or a file (2)
        // stands there.
        for (std::size_t taken : {1u, 2u}) {
            auto refused = batch.commit(taken);
            ASSERT_TRUE(refused.ok()) << refused.error();
            EXPECT_FALSE(refused.value()) << taken;
        }
        auto failed = NewFileBatch().begin(-1);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error(), "Bad file descriptor (os error 9)");
    }
    // Listed after the batch is destroyed. This folder was also the staging folder, so a remaining
    // temporary or lock would appear here.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.md", "old.md", "sub"}));
    EXPECT_EQ(names_in(dir.path() / "sub"), (std::set<std::string>{"b.md"}));
    EXPECT_TRUE(fs::is_empty(dir.path() / "sub" / "b.md"));
    EXPECT_EQ(content_of(dir.path() / "a.md"), whole);
    EXPECT_EQ(content_of(dir.path() / "old.md"), "kept");
}

// A batch written by a child process that stops once its files are written: killed there, or
// kept waiting until `go` is written to, and then named.
pid_t batch_in_child(const fs::path& folder, bool killed, int ready, int go) {
    pid_t child = ::fork();
    // The parent returns here, with the child's id or -1 when the fork failed; everything below
    // runs in the child.
    if (child != 0) return child;
    bool ok = false;
    {
        // The scope closes the batch before _exit, which runs no destructors of its own.
        OpenFolder at(folder);
        NewFileBatch batch;
        ok =
            batch.begin(at.fd).ok() && batch.add(at.fd, "one.md", "one").ok() && batch.add(at.fd, "two.md", "two").ok();
        // SIGKILL cannot be handled, so no destructor runs and the files stay, while the kernel
        // releases the dead process's lock. The pipes are not touched on this path, so a caller
        // may pass -1 for them.
        if (killed) ::raise(SIGKILL);
        char byte = ok ? 1 : 0;
        // Reports whether the files were written, then blocks until the parent sends a byte,
        // holding the batch's lock all the while.
        ok = ::write(ready, &byte, 1) == 1 && ::read(go, &byte, 1) == 1 && batch.sync().ok();
        for (std::size_t i = 0; ok && i < batch.size(); ++i) ok = batch.commit(i).ok();
    }
    ::_exit(ok ? 0 : 1);
}

TEST(NewFileBatch, CleanUpRemovesOnlyTheLeftoversOfWritersThatAreGone) {
    testing::TempDir dir;
    const fs::path folder = dir.path() / "live";
    fs::create_directories(folder);
    // Names like a batch's own that the program did not write, a link among them.
    const std::set<std::string> foreign = {".qs-batch-999999999-my journal.md", ".qs-batch-abcdefghij-1.md",
                                           ".qs-batch-abcdefghij.lock.md", ".qs-batch-link"};
    for (const std::string& name : foreign)
        if (name != ".qs-batch-link") std::ofstream(folder / name) << "mine";
    fs::create_symlink(".qs-batch-999999999-my journal.md", folder / ".qs-batch-link");

    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t killed = batch_in_child(folder, true, ready[1], go[0]);
    int status = 0;
    // Waiting makes sure the writer is dead, and its lock released, before its leftovers are
    // counted.
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::size_t left_by_killed = names_in(folder).size() - foreign.size();
    EXPECT_EQ(left_by_killed, 3u);  // its lock and two temporaries

    pid_t live = batch_in_child(folder, false, ready[1], go[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);
    const std::set<std::string> with_live = names_in(folder);
    // Ten names in all: 4 foreign ones, 3 from the killed writer and 3 from the live one.
    ASSERT_EQ(with_live.size(), foreign.size() + left_by_killed + 3);
    remove_abandoned_batch_temporaries(folder);
    // The killed writer's leftovers are gone; the live one's and every foreign file are kept.
    std::set<std::string> after = names_in(folder);
    EXPECT_EQ(after.size(), foreign.size() + 3);
    for (const std::string& name : foreign) EXPECT_TRUE(after.contains(name)) << name;

    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    // An exit status of 0 means the sync and both commits worked after the clean-up had passed
    // over the live batch.
    ASSERT_EQ(::waitpid(live, &status, 0), live);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::set<std::string> expected = foreign;
    expected.insert({"one.md", "two.md"});
    EXPECT_EQ(names_in(folder), expected);
    EXPECT_EQ(content_of(folder / "two.md"), "two");
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);

    // Through a link the folder is not cleaned.
    fs::create_directory_symlink(folder, dir.path() / "link");
    // Adds a lock and two temporaries again. That one.md and two.md exist by now does not matter,
    // as this child dies before any commit.
    ASSERT_EQ(::waitpid(batch_in_child(folder, true, -1, -1), &status, 0) > 0, true);
    remove_abandoned_batch_temporaries(dir.path() / "link");
    EXPECT_EQ(names_in(folder).size(), expected.size() + 3);
    // The same leftovers do go when the folder is named directly, so it was the link that kept
    // them above.
    remove_abandoned_batch_temporaries(folder);
    EXPECT_EQ(names_in(folder), expected);
}

}  // namespace
}  // namespace qs
