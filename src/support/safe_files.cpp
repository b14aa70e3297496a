// Writing files so that old content is never lost: paths kept inside a root, files committed
// whole under a new name or in place of an old one, batches of new files synced together.
#include "support/safe_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "support/os_error.h"
#include "support/own_writes.h"
#include "support/worker_pool.h"

namespace qs {
namespace {

Status errno_failure(int error) { return fail(io_error_text(error)); }

Status write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno_failure(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    return ok_status();
}

void sync_folder_of(const fs::path& path) {
    int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace

bool path_lies_inside(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        // A trailing separator of the root shows up as an empty last component.
        if (r->empty() && std::next(r) == root.end()) return true;
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

fs::path real_path(const fs::path& path, std::error_code& ec) {
    ec.clear();
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        ec = std::error_code(errno, std::generic_category());
        return {};
    }
    fs::path out(resolved);
    ::free(resolved);
    return out;
}

Result<fs::path> canonical_path(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = real_path(path, ec);
    if (ec) return fail(io_error_text(ec));
    return canonical;
}

Status check_write_inside(const fs::path& target, const fs::path& canonical_root) {
    fs::path existing = target;
    std::error_code ec;
    while (!fs::exists(fs::symlink_status(existing, ec))) {
        if (!existing.has_relative_path()) break;
        existing = existing.parent_path();
    }
    // A dangling link cannot be canonicalised: where it leads is unknown, so it is refused.
    fs::path real = real_path(existing, ec);
    if (ec || !path_lies_inside(real, canonical_root)) return fail(kPathEscapesText);
    return ok_status();
}

namespace {

constexpr std::string_view kBatchTempPrefix = ".qs-batch-";

// Short on purpose: the target's name may already use all of the 255 bytes a name can have.
std::string random_temp_name() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[10];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        auto seed = static_cast<unsigned long long>(::getpid()) ^ static_cast<unsigned long long>(::time(nullptr)) ^
                    reinterpret_cast<std::uintptr_t>(&random);
        for (auto& byte : random) byte = static_cast<unsigned char>(seed >>= 3);
    }
    std::string name = ".qs-";
    for (unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    return name;
}

bool proc_fd_links_work() {
    static const bool works = ::access("/proc/self/fd", X_OK) == 0;
    return works;
}

// Gives the unnamed file behind `fd` the name `target`; never replaces an entry.
int link_unnamed(int fd, const fs::path& target) {
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW);
}

}  // namespace

PendingFile::PendingFile(int fd, fs::path folder, std::string temp_name)
    : m_fd(fd), m_folder(std::move(folder)), m_temp_name(std::move(temp_name)) {}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_folder(std::move(other.m_folder)),
      m_temp_name(std::exchange(other.m_temp_name, {})) {}

PendingFile::~PendingFile() { discard(); }

void PendingFile::discard() {
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
    if (!m_temp_name.empty()) ::unlink((m_folder / std::exchange(m_temp_name, {})).c_str());
}

Result<PendingFile> PendingFile::open_in(const fs::path& folder, mode_t mode) {
    fs::path dir = folder.empty() ? fs::path(".") : folder;
    if (proc_fd_links_work()) {
        int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0) return PendingFile(fd, dir, {});
        // Only a file system without unnamed files falls back; other failures are the answer.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(io_error_text(errno));
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = random_temp_name();
        int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return PendingFile(fd, dir, std::move(name));
        if (errno != EEXIST) return fail(io_error_text(errno));
    }
    return fail(io_error_text(EEXIST));
}

Status PendingFile::write(std::string_view bytes) {
    if (m_fd < 0) return errno_failure(EBADF);
    return write_all(m_fd, bytes);
}

// Read through the descriptor once the file has its name, so the record is of the file written
// here even when another program replaces it a moment later.
void PendingFile::remember_written() const {
    struct stat st {};
    if (::fstat(m_fd, &st) == 0) remember_own_write(st);
}

Status PendingFile::sync_content() {
    if (m_fd < 0) return errno_failure(EBADF);
    if (::fsync(m_fd) != 0) return errno_failure(errno);
    return ok_status();
}

Result<bool> PendingFile::commit_new_unless_taken(const fs::path& path) {
    QS_CHECK(sync_content());
    int linked =
        m_temp_name.empty() ? link_unnamed(m_fd, path) : ::link((m_folder / m_temp_name).c_str(), path.c_str());
    if (linked != 0) {
        if (errno == EEXIST) return false;
        return fail(io_error_text(errno));
    }
    remember_written();
    discard();
    sync_folder_of(path);
    return true;
}

Status PendingFile::commit_new(const fs::path& path) {
    QS_TRY(made, commit_new_unless_taken(path));
    if (!made) return errno_failure(EEXIST);
    return ok_status();
}

Status PendingFile::commit_replace(const fs::path& path, const std::function<Status()>& ready) {
    QS_CHECK(sync_content());
    // A name is needed for the one-step rename over the target; it lives only between the two calls.
    while (m_temp_name.empty()) {
        std::string name = random_temp_name();
        if (link_unnamed(m_fd, m_folder / name) == 0) m_temp_name = std::move(name);
        else if (errno != EEXIST) return errno_failure(errno);
    }
    if (ready) QS_CHECK(ready());
    if (::rename((m_folder / m_temp_name).c_str(), path.c_str()) != 0) return errno_failure(errno);
    m_temp_name.clear();
    remember_written();
    discard();
    sync_folder_of(path);
    return ok_status();
}

Status create_file_exclusive(const fs::path& path, std::string_view bytes) {
    QS_TRY(file, PendingFile::open_in(path.parent_path()));
    QS_CHECK(file.write(bytes));
    return file.commit_new(path);
}

namespace {

Status replace_file(const fs::path& path, std::string_view bytes, std::optional<mode_t> exact_mode,
                    const std::function<Status()>& still_current) {
    struct stat existing {};
    bool had_file = ::stat(path.c_str(), &existing) == 0;
    if (had_file && S_ISDIR(existing.st_mode)) return errno_failure(EISDIR);

    QS_TRY(file, PendingFile::open_in(path.parent_path()));
    // Keep the permission bits of the note being replaced; a new note gets the usual ones.
    mode_t mode = had_file ? (existing.st_mode & 07777) : (0666 & ~[] {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }());
    if (exact_mode) mode = *exact_mode;
    if (::fchmod(file.fd(), mode) != 0) return errno_failure(errno);
    // The replaced note keeps its owner where the system lets us; it is no failure otherwise.
    if (had_file && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()))
        (void)!::fchown(file.fd(), existing.st_uid, existing.st_gid);
    QS_CHECK(file.write(bytes));
    return file.commit_replace(path, still_current);
}

}  // namespace

Status write_file_atomic(const fs::path& path, std::string_view bytes) {
    return replace_file(path, bytes, std::nullopt, {});
}

Status write_file_atomic(const fs::path& path, std::string_view bytes, std::optional<mode_t> exact_mode) {
    return replace_file(path, bytes, exact_mode, {});
}

Status write_file_atomic_if(const fs::path& path, std::string_view bytes,
                            const std::function<Status()>& still_current) {
    return replace_file(path, bytes, std::nullopt, still_current);
}

Result<bool> create_file_complete(const fs::path& path, std::string_view bytes) {
    QS_TRY(file, PendingFile::open_in(path.parent_path()));
    QS_CHECK(file.write(bytes));
    return file.commit_new_unless_taken(path);
}

Status rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return ok_status();
    return errno_failure(errno);
}

namespace {

constexpr std::string_view kBatchLockSuffix = ".lock";
constexpr std::size_t kBatchTagSize = 10;
// Written files kept open for their sync; past this many they are synced at once, so that a
// large batch never runs out of descriptors.
constexpr std::size_t kMaxUnsyncedOpen = 256;

bool is_tag_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The tag of a batch's lock (".qs-batch-<tag>.lock"), or empty.
std::string_view lock_tag(std::string_view name) {
    if (!name.starts_with(kBatchTempPrefix) || !name.ends_with(kBatchLockSuffix)) return {};
    name.remove_prefix(kBatchTempPrefix.size());
    name.remove_suffix(kBatchLockSuffix.size());
    if (name.size() != kBatchTagSize || !std::all_of(name.begin(), name.end(), is_tag_char)) return {};
    return name;
}

// The tag of a batch's temporary (".qs-batch-<tag>-<number>"), or empty.
std::string_view temporary_tag(std::string_view name) {
    if (!name.starts_with(kBatchTempPrefix)) return {};
    name.remove_prefix(kBatchTempPrefix.size());
    if (name.size() < kBatchTagSize + 2 || name[kBatchTagSize] != '-') return {};
    std::string_view tag = name.substr(0, kBatchTagSize), number = name.substr(kBatchTagSize + 1);
    if (!std::all_of(tag.begin(), tag.end(), is_tag_char)) return {};
    if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
    return tag;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the name in the folder still leads to the file open as `fd`.
bool still_named(int folder, const std::string& name, int fd) {
    struct stat named {
    }, open{};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           same_file(named, open);
}

}  // namespace

NewFileBatch::~NewFileBatch() {
    finish();
    if (m_lock >= 0) {
        // The name goes first, so that no clean-up ever takes a lock this batch gave up.
        ::unlinkat(m_staging, (std::string(kBatchTempPrefix) + m_tag + std::string(kBatchLockSuffix)).c_str(), 0);
        ::close(m_lock);
    }
    if (m_staging >= 0) ::close(m_staging);
}

Status NewFileBatch::begin(int staging_folder_fd) {
    if (m_staging >= 0) return ok_status();
    int staging = ::fcntl(staging_folder_fd, F_DUPFD_CLOEXEC, 0);
    if (staging < 0) return errno_failure(errno);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string tag = random_temp_name().substr(4);
        std::string name = std::string(kBatchTempPrefix) + tag + std::string(kBatchLockSuffix);
        // An unnamed file is locked before it gets its name, so that no clean-up ever finds it
        // free; without one, the lock taken just after the name is checked to be still there.
        int fd = proc_fd_links_work() ? ::openat(staging, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600) : -1;
        bool unnamed = fd >= 0;
        if (!unnamed) fd = ::openat(staging, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            int error = errno;
            ::close(staging);
            return errno_failure(error);
        }
        int locked = ::flock(fd, LOCK_EX);
        if (locked == 0 && unnamed) {
            std::string proc = "/proc/self/fd/" + std::to_string(fd);
            locked = ::linkat(AT_FDCWD, proc.c_str(), staging, name.c_str(), AT_SYMLINK_FOLLOW);
        } else if (locked == 0 && !still_named(staging, name, fd)) {
            ::close(fd);
            continue;
        }
        if (locked != 0) {
            int error = errno;
            ::close(fd);
            if (error == EEXIST) continue;
            ::close(staging);
            return errno_failure(error);
        }
        m_staging = staging;
        m_lock = fd;
        m_tag = std::move(tag);
        return ok_status();
    }
    ::close(staging);
    return errno_failure(EEXIST);
}

Status NewFileBatch::add(int folder_fd, std::string name, std::string_view bytes) {
    if (m_staging < 0) return errno_failure(EBADF);
    std::string temporary = std::string(kBatchTempPrefix) + m_tag + "-" + std::to_string(m_files.size());
    int fd = ::openat(m_staging, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno_failure(errno);
    // Listed before the write, so that a failed write leaves nothing behind either.
    m_files.push_back({folder_fd, std::move(name), std::move(temporary)});
    Status written = write_all(fd, bytes);
    if (!written.ok()) {
        ::close(fd);
        return written;
    }
    m_unsynced.push_back(fd);
    if (m_unsynced.size() >= kMaxUnsyncedOpen) return sync_open_files();
    return ok_status();
}

#ifdef QS_TESTING
test_seams::Hook<NewFileBatch::Step> test_seams::new_file_batch_step;
#endif

Status NewFileBatch::sync_open_files() {
    std::vector<int> errors(m_unsynced.size(), 0);
    run_on_worker_pool(m_unsynced.size(), [&](std::size_t i) {
        if (::fdatasync(m_unsynced[i]) != 0) errors[i] = errno;
        if (::close(m_unsynced[i]) != 0 && errors[i] == 0 && errno != EINTR) errors[i] = errno;
    });
    m_unsynced.clear();
    for (int error : errors)
        if (error != 0) return errno_failure(error);
    return ok_status();
}

Status NewFileBatch::sync() {
    if (m_synced == m_files.size()) return ok_status();
    QS_TEST_SEAM(test_seams::new_file_batch_step(Step::Sync));
    QS_CHECK(sync_open_files());
    m_synced = m_files.size();
    return ok_status();
}

Result<bool> NewFileBatch::commit(std::size_t index) {
    if (index >= m_synced || m_files[index].temporary.empty()) return fail(io_error_text(EINVAL));
    File& file = m_files[index];
    QS_TEST_SEAM(test_seams::new_file_batch_step(Step::Name));
    const char* temporary = file.temporary.c_str();
    int renamed = ::renameat2(m_staging, temporary, file.folder, file.name.c_str(), RENAME_NOREPLACE);
    // A file system that cannot rename without replacing still links without replacing.
    if (renamed != 0 && errno == EINVAL) {
        renamed = ::linkat(m_staging, temporary, file.folder, file.name.c_str(), 0);
        if (renamed == 0) ::unlinkat(m_staging, temporary, 0);
    }
    if (renamed != 0) {
        int error = errno;
        ::unlinkat(m_staging, temporary, 0);
        file.temporary.clear();
        if (error != EEXIST) return fail(io_error_text(error));
        return false;
    }
    file.temporary.clear();
    m_named_folders.insert(file.folder);
    return true;
}

void NewFileBatch::finish() {
    for (int fd : m_unsynced) ::close(fd);
    m_unsynced.clear();
    for (File& file : m_files)
        if (!file.temporary.empty()) ::unlinkat(m_staging, std::exchange(file.temporary, {}).c_str(), 0);
    m_synced = m_files.size();
    for (int folder : m_named_folders) ::fsync(folder);
    m_named_folders.clear();
}

void remove_abandoned_batch_temporaries(const fs::path& folder) {
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    std::vector<std::string> locks, temporaries;
    if (DIR* listing = ::fdopendir(::fcntl(dir, F_DUPFD_CLOEXEC, 0))) {
        while (const dirent* entry = ::readdir(listing)) {
            std::string_view name = entry->d_name;
            if (!lock_tag(name).empty()) locks.emplace_back(name);
            else if (!temporary_tag(name).empty()) temporaries.emplace_back(name);
        }
        ::closedir(listing);
    }
    for (const std::string& lock_name : locks) {
        int lock = ::openat(dir, lock_name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (lock < 0) continue;
        struct stat st {};
        // A writer that lives holds the lock; one that is gone, however it ended, does not.
        bool abandoned = ::fstat(lock, &st) == 0 && S_ISREG(st.st_mode) && ::flock(lock, LOCK_EX | LOCK_NB) == 0 &&
                         still_named(dir, lock_name, lock);
        if (abandoned) {
            std::string_view tag = lock_tag(lock_name);
            for (const std::string& name : temporaries) {
                struct stat file {};
                if (temporary_tag(name) != tag) continue;
                if (::fstatat(dir, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(file.st_mode))
                    ::unlinkat(dir, name.c_str(), 0);
            }
            ::unlinkat(dir, lock_name.c_str(), 0);
        }
        ::close(lock);
    }
    ::close(dir);
}

}  // namespace qs
