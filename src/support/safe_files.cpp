#include "support/safe_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "support/os_error.h"
#include "support/unicode_text.h"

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

Status create_file_exclusive(const fs::path& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno_failure(errno);
    Status status = write_all(fd, bytes);
    if (status.ok() && ::fsync(fd) != 0) status = errno_failure(errno);
    if (::close(fd) != 0 && status.ok()) status = errno_failure(errno);
    if (!status.ok()) ::unlink(path.c_str());
    return status;
}

Status write_file_atomic(const fs::path& path, std::string_view bytes) {
    return write_file_atomic(path, bytes, std::nullopt);
}

namespace {

mode_t default_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A temporary file beside `path` holding the bytes, synced; its name, or the failure (nothing left).
Result<std::string> write_temp_beside(const fs::path& path, std::string_view bytes, mode_t mode,
                                      const struct stat* owner) {
    std::string temp_name = ".";
    temp_name += path.filename().string();
    temp_name += ".tmp-XXXXXX";
    std::string temp = (path.parent_path() / temp_name).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno_failure(errno).take_error();

    Status status = ok_status();
    if (::fchmod(fd, mode) != 0) status = errno_failure(errno);
    // The replaced note keeps its owner where the system lets us; it is no failure otherwise.
    if (owner && (owner->st_uid != ::geteuid() || owner->st_gid != ::getegid()))
        (void)!::fchown(fd, owner->st_uid, owner->st_gid);
    if (status.ok()) status = write_all(fd, bytes);
    if (status.ok() && ::fsync(fd) != 0) status = errno_failure(errno);
    if (::close(fd) != 0 && status.ok()) status = errno_failure(errno);
    if (!status.ok()) {
        ::unlink(temp.c_str());
        return std::move(status).take_error();
    }
    return temp;
}

}  // namespace

Status write_file_atomic(const fs::path& path, std::string_view bytes, std::optional<mode_t> exact_mode) {
    struct stat existing {};
    bool had_file = ::stat(path.c_str(), &existing) == 0;
    if (had_file && S_ISDIR(existing.st_mode)) return errno_failure(EISDIR);
    // Keep the permission bits of the note being replaced; a new note gets the usual ones.
    mode_t mode = exact_mode ? *exact_mode : had_file ? (existing.st_mode & 07777) : default_file_mode();
    QS_TRY(temp, write_temp_beside(path, bytes, mode, had_file ? &existing : nullptr));
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        return errno_failure(error);
    }
    sync_folder_of(path);
    return ok_status();
}

Result<bool> create_file_complete(const fs::path& path, std::string_view bytes) {
    QS_TRY(temp, write_temp_beside(path, bytes, default_file_mode(), nullptr));
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        if (error == EEXIST) return false;
        return errno_failure(error).take_error();
    }
    sync_folder_of(path);
    return true;
}

Status rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return ok_status();
    return errno_failure(errno);
}

namespace {

// Reads up to `limit` bytes and one more, so that a caller can tell a file past its limit.
Result<std::string> read_file_prefix(const fs::path& path, std::size_t limit) {
    // Non-blocking, so that a named pipe in the vault reads as empty instead of holding the call.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(io_error_text(errno));
    std::string out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        out.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), limit));
    char buf[65536];
    while (out.size() <= limit) {
        ssize_t n = ::read(fd, buf, std::min<std::size_t>(sizeof buf, limit - out.size() + 1));
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            return fail(io_error_text(error));
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

}  // namespace

Result<std::string> read_file_bytes(const fs::path& path) {
    return read_file_prefix(path, std::numeric_limits<std::size_t>::max() - 1);
}

Result<std::string> read_file_text(const fs::path& path) {
    QS_TRY(bytes, read_file_bytes(path));
    if (!is_valid_utf8(bytes)) return fail(kInvalidUtf8Text);
    return bytes;
}

Result<std::optional<std::string>> read_file_text_within(const fs::path& path, std::size_t limit) {
    QS_TRY(bytes, read_file_prefix(path, limit));
    if (bytes.size() > limit) return std::optional<std::string>();
    if (!is_valid_utf8(bytes)) return fail(kInvalidUtf8Text);
    return std::optional<std::string>(std::move(bytes));
}

bool exists_following_links(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::status(path, ec));
}

bool entry_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::string path_text(const fs::path& path) { return utf8_lossy(path.native()); }

}  // namespace qs
