// Reading files whole or up to a limit, opening a file below a root without following links,
// and looking at whether an entry stands at a path.
#include "support/safe_files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <utility>

#include "support/os_error.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

struct Prefix {
    std::string bytes;
    bool over_limit = false;
};

// Reads up to `limit` bytes and one more from the opened file, which it closes, so that a caller
// can tell a file past its limit. The buffer grows with what is really read: a sparse or lying
// file reports any size at all.
Result<Prefix> read_fd_prefix(int fd, std::size_t limit, bool regular_only) {
    Prefix out;
    if (regular_only) {
        struct stat st {};
        Status checked = ok_status();
        if (::fstat(fd, &st) != 0) checked = fail(io_error_text(errno));
        else if (S_ISDIR(st.st_mode)) checked = fail(io_error_text(EISDIR));
        else if (!S_ISREG(st.st_mode)) checked = fail(kNotAFileText);
        // A size already past the limit is reason enough to read nothing.
        else if (static_cast<std::uintmax_t>(st.st_size) > limit) out.over_limit = true;
        if (!checked.ok() || out.over_limit) {
            ::close(fd);
            if (!checked.ok()) return std::move(checked).take_error();
            return out;
        }
    }
    // Read straight into the text, sized once from the file's size where that is known (one byte
    // over, to see the end without a second pass), so that a note costs one allocation and no
    // copies. The size is only a hint and is believed up to 16 MiB: past that the buffer grows
    // with what is really read, as a sparse or lying file may report any size at all.
    constexpr std::size_t kBelievedSize = std::size_t{16} << 20;
    std::size_t used = 0;
    struct stat size_st {};
    std::size_t expected =
        ::fstat(fd, &size_st) == 0 && S_ISREG(size_st.st_mode) ? static_cast<std::size_t>(size_st.st_size) : 0;
    out.bytes.resize(std::min({limit, kBelievedSize, std::max<std::size_t>(expected, 4096)}) + 1);
    while (used <= limit) {
        if (used == out.bytes.size()) out.bytes.resize(std::min(limit + 1, out.bytes.size() * 2));
        ssize_t n = ::read(fd, out.bytes.data() + used, out.bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            return fail(io_error_text(error));
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.bytes.resize(used);
    out.over_limit = used > limit;
    return out;
}

Result<Prefix> read_file_prefix(const fs::path& path, std::size_t limit, bool regular_only) {
    // Non-blocking, so that a named pipe in the vault reads as empty instead of holding the call.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(io_error_text(errno));
    return read_fd_prefix(fd, limit, regular_only);
}

Result<std::optional<std::string>> text_within(Result<Prefix> read) {
    if (!read.ok()) return std::move(read).take_error();
    if (read->over_limit) return std::optional<std::string>();
    if (!is_valid_utf8(read->bytes)) return fail(kInvalidUtf8Text);
    return std::optional<std::string>(std::move(read->bytes));
}

}  // namespace

Result<std::string> read_file_bytes(const fs::path& path) {
    QS_TRY(read, read_file_prefix(path, std::numeric_limits<std::size_t>::max() - 1, false));
    return std::move(read.bytes);
}

Result<std::string> read_file_text(const fs::path& path) {
    QS_TRY(bytes, read_file_bytes(path));
    if (!is_valid_utf8(bytes)) return fail(kInvalidUtf8Text);
    return bytes;
}

Result<std::optional<std::string>> read_file_text_within(const fs::path& path, std::size_t limit) {
    return text_within(read_file_prefix(path, limit, false));
}

Result<std::optional<std::string>> read_regular_file_text_within(const fs::path& path, std::size_t limit) {
    return text_within(read_file_prefix(path, limit, true));
}

Result<std::optional<std::string>> read_regular_file_bytes_within(const fs::path& path, std::size_t limit) {
    QS_TRY(read, read_file_prefix(path, limit, true));
    if (read.over_limit) return std::optional<std::string>();
    return std::optional<std::string>(std::move(read.bytes));
}

namespace {

constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

std::atomic<bool> g_beneath_resolution_missing{false};

// One component at a time from the root, none of them followed as a link: for kernels without
// openat2. Every folder on the way is held open, so a folder swapped for a link after it was
// passed no longer matters.
int open_by_components(int root_fd, const fs::path& relative) {
    int dir = ::fcntl(root_fd, F_DUPFD_CLOEXEC, 0);
    if (dir < 0) return -1;
    auto last = std::prev(relative.end());
    for (auto it = relative.begin(); it != relative.end(); ++it) {
        const std::string& name = it->native();
        if (name.empty() || name == "." || name == "..") {
            ::close(dir);
            errno = EXDEV;
            return -1;
        }
        int flags = it == last ? kReadFlags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(dir, name.c_str(), flags);
        int error = errno;
        ::close(dir);
        if (next < 0) {
            errno = error;
            return -1;
        }
        dir = next;
    }
    return dir;
}

}  // namespace

#ifdef QS_TESTING
std::atomic<bool> test_seams::use_component_walk{false};
#endif

int open_beneath(int root_fd, const fs::path& relative) {
    int fd = -1;
    bool walk = g_beneath_resolution_missing.load(std::memory_order_relaxed);
    QS_TEST_SEAM(walk = walk || test_seams::use_component_walk.load());
    if (!walk) {
        struct open_how how {};
        how.flags = kReadFlags;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        fd = static_cast<int>(::syscall(SYS_openat2, root_fd, relative.c_str(), &how, sizeof how));
        // Kernels before 5.6, and sandboxes that filter the call, answer that it does not exist.
        if (fd < 0 && (errno == ENOSYS || errno == EPERM)) g_beneath_resolution_missing = true;
    }
    if (walk || g_beneath_resolution_missing.load(std::memory_order_relaxed))
        fd = open_by_components(root_fd, relative);
    return fd;
}

Result<int> open_below(const fs::path& root, const fs::path& path) {
    if (!path_lies_inside(path, root)) return fail(kPathEscapesText);
    fs::path relative = path.lexically_relative(root);
    if (relative.empty() || relative == ".") return fail(io_error_text(EISDIR));
    int root_fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) return fail(io_error_text(errno));
    int fd = open_beneath(root_fd, relative);
    int error = errno;
    ::close(root_fd);
    if (fd < 0) return fail(io_error_text(error));
    return fd;
}

Result<std::optional<std::string>> read_regular_file_text_below(const fs::path& root, const fs::path& path,
                                                                std::size_t limit) {
    QS_TRY(fd, open_below(root, path));
    return text_within(read_fd_prefix(fd, limit, true));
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
