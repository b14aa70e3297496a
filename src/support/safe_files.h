#pragma once
// File-system operations that keep writes inside a chosen root and never lose old content:
// containment of paths, exclusive creation, atomic replacement, renames that never replace.
// Every failure message is the system's text (io_error_text) unless said otherwise.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.h"
#include "support/test_seams.h"

namespace qs {

namespace fs = std::filesystem;

inline constexpr const char* kPathEscapesText = "Path escapes the chosen folder.";
inline constexpr const char* kNotAFileText = "Not a file.";

// True when the first components of `path` are exactly those of `root` (letter case included).
bool path_lies_inside(const fs::path& path, const fs::path& root);

// The absolute form with every link followed and every "." and ".." gone.
Result<fs::path> canonical_path(const fs::path& path);
// The same with an error code, as std::filesystem::canonical but with one system call.
fs::path real_path(const fs::path& path, std::error_code& ec);

// Where a write to `target` would really land must stay inside `canonical_root`: the deepest
// ancestor that exists (the target itself when it exists) is canonicalised and must lie inside.
// Fails with "Path escapes the chosen folder.".
Status check_write_inside(const fs::path& target, const fs::path& canonical_root);

// A file being written that has no name of its own until it is committed: an unnamed file in the
// target's folder (a short random name where the file system has no unnamed files). Dropping it
// uncommitted leaves nothing behind, whatever the target's name length.
class PendingFile {
public:
    // Opens one in `folder` with the permission bits `mode` less the umask.
    static Result<PendingFile> open_in(const fs::path& folder, mode_t mode = 0666);
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) = delete;
    ~PendingFile();

    int fd() const { return m_fd; }
    Status write(std::string_view bytes);
    // Syncs the content and gives it the name `path` (in the folder it was opened in), failing
    // with "File exists" when an entry (a dangling link too) already stands there.
    Status commit_new(const fs::path& path);
    // The same, answering false (and keeping the file uncommitted) when an entry stands there.
    Result<bool> commit_new_unless_taken(const fs::path& path);
    // Syncs the content and puts it in place of `path` in one step, or creates it. `ready`, when
    // given, runs last before the step, when nothing slow is left: its failure keeps `path` as it
    // was and is the answer.
    Status commit_replace(const fs::path& path, const std::function<Status()>& ready = {});

private:
    PendingFile(int fd, fs::path folder, std::string temp_name);
    Status sync_content();
    void remember_written() const;
    void discard();

    int m_fd = -1;
    fs::path m_folder;
    std::string m_temp_name;  // empty while the file has no name at all
};

// Creates the file, which must not exist yet; the last component is never followed as a link.
// The content appears whole or not at all.
Status create_file_exclusive(const fs::path& path, std::string_view bytes);

// Replaces the file's whole content through a synced temporary file in the same folder, so a
// failure leaves the old content as it was. Creates the file when it is missing.
Status write_file_atomic(const fs::path& path, std::string_view bytes);
// The same, the new file getting exactly `exact_mode` (the umask aside) when one is given.
Status write_file_atomic(const fs::path& path, std::string_view bytes, std::optional<mode_t> exact_mode);
// The same, `still_current` deciding at the last moment whether the file may be replaced: it runs
// once the new content is written and synced, right before the rename, and its failure leaves the
// old file untouched and is the answer.
Status write_file_atomic_if(const fs::path& path, std::string_view bytes, const std::function<Status()>& still_current);

// Creates the file whole or not at all: a synced unnamed file in the same folder is linked to
// the path without replacing anything. False, with nothing written, when an entry (a dangling
// link included) already stands there.
Result<bool> create_file_complete(const fs::path& path, std::string_view bytes);

// New files made durable together instead of one sync each: every content is written to a
// temporary file of its own in one staging folder, each is synced (spread over the worker pool,
// so that nothing waits on the rest of the file system), and only then is each given its name
// in its folder, never replacing anything. The temporaries of files not given their names are
// removed, the batch's end included. While the batch lives it holds a file lock beside its
// temporaries: a clean-up that can take that lock knows the writer is gone, however it ended and
// in whatever process, and removes the temporaries (remove_abandoned_batch_temporaries).
class NewFileBatch {
public:
    NewFileBatch() = default;
    NewFileBatch(const NewFileBatch&) = delete;
    NewFileBatch& operator=(const NewFileBatch&) = delete;
    ~NewFileBatch();

    // Takes the staging folder (its descriptor is duplicated) and the lock; before any add.
    Status begin(int staging_folder_fd);
    bool begun() const { return m_staging >= 0; }
    // Writes the content to a new temporary; the file is to be named `name` in the folder open
    // as `folder_fd`, which the caller keeps open until the file is committed and finish() ran.
    Status add(int folder_fd, std::string name, std::string_view bytes);
    std::size_t size() const { return m_files.size(); }
    // Makes the content of every file added so far durable.
    Status sync();
    // Gives file `index`, which must have been synced, its name: false, with its temporary
    // removed, when an entry (a dangling link too) already stands there.
    Result<bool> commit(std::size_t index);
    // Removes the temporaries not committed and makes the names given so far durable; the batch
    // stays open for more files.
    void finish();

    // The moments a test can step in at (test_seams::new_file_batch_step): before the sync of a
    // batch and before each file is given its name.
    enum class Step { Sync, Name };

private:
    struct File {
        int folder = -1;
        std::string name;
        std::string temporary;  // empty once committed or removed
    };
    Status sync_open_files();
    std::vector<File> m_files;
    std::size_t m_synced = 0;
    int m_staging = -1;
    int m_lock = -1;
    std::string m_tag;  // the part of the temporaries' names that the lock's name shares
    // Written and not yet synced; kept open so that the sync needs no second open, and synced
    // early once many are open.
    std::vector<int> m_unsynced;
    std::set<int> m_named_folders;
};

// Removes the leftovers of batches whose writer is gone from the folder (not below it): only
// regular files with the batch's own names, and only where the batch's lock can be taken. A
// link at the folder is not followed.
void remove_abandoned_batch_temporaries(const fs::path& folder);

// Renames without ever replacing an entry that exists at `to`.
Status rename_no_replace(const fs::path& from, const fs::path& to);

Result<std::string> read_file_bytes(const fs::path& path);
// The whole file, which must be valid UTF-8 ("stream did not contain valid UTF-8" otherwise).
Result<std::string> read_file_text(const fs::path& path);
// The same for a file that must stay within `limit` bytes: none when it holds more, which a
// size checked beforehand cannot promise for a file that grows meanwhile. Reading stops there.
Result<std::optional<std::string>> read_file_text_within(const fs::path& path, std::size_t limit);
// The same for a path that must name a regular file ("Not a file." for a device or a pipe, the
// system's text for a folder; told from the opened file, so nothing is read from it); a file
// whose reported size is past the limit is not read at all.
Result<std::optional<std::string>> read_regular_file_text_within(const fs::path& path, std::size_t limit);

// Opens `path`, which must lie below the folder `root`, for reading without following a link at
// any component below the root, so that an entry checked earlier and swapped for a link since
// cannot lead the read anywhere else: a link on the way fails with the system's text for it, a
// path outside the root with "Path escapes the chosen folder.". The caller owns the descriptor
// and looks at what it opened through it.
Result<int> open_below(const fs::path& root, const fs::path& path);
// The same open for a path relative to a folder its caller holds open, for one that opens many
// files below it: the descriptor, or -1 with errno set.
int open_beneath(int root_fd, const fs::path& relative);
// read_regular_file_text_within for a file opened so.
Result<std::optional<std::string>> read_regular_file_text_below(const fs::path& root, const fs::path& path,
                                                                std::size_t limit);

// The bytes of a regular file that holds at most `limit` of them, or none when it holds more;
// a file whose reported size is past the limit is not read at all.
Result<std::optional<std::string>> read_regular_file_bytes_within(const fs::path& path, std::size_t limit);

// Whether an entry stands at the path: following links (a dangling link is none), or as the
// entry itself (a dangling link counts).
bool exists_following_links(const fs::path& path);
bool entry_exists(const fs::path& path);

// The path as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string path_text(const fs::path& path);

#ifdef QS_TESTING
namespace test_seams {
extern Hook<NewFileBatch::Step> new_file_batch_step;
// Makes open_below take the way of kernels without openat2, so that it can be tested here.
extern std::atomic<bool> use_component_walk;
}  // namespace test_seams
#endif

}  // namespace qs
