#include "shell/file_replace.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qs {

std::string os_error_text(int err) { return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"; }

namespace {

std::string temp_name(const std::string& name) {
    unsigned char random[8];
    randombytes_buf(random, sizeof random);
    char hex[sizeof random * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    return "." + name + "." + hex + ".tmp";
}

Status write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(os_error_text(errno));
        done += static_cast<std::size_t>(n);
    }
    return ok_status();
}

}  // namespace

Status replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, mode_t mode,
                    ExistingMode existing_mode) {
    if (sodium_init() < 0) return fail("The random number source is not available.");
    std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") return fail("Not a file path: " + path.string());
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";

    struct stat existing{};
    bool keep_mode = existing_mode == ExistingMode::Keep && ::lstat(path.c_str(), &existing) == 0 &&
                     S_ISREG(existing.st_mode);
    std::filesystem::path temp = dir / temp_name(name);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return fail(os_error_text(errno));
    Status written = write_all(fd, bytes);
    if (written.ok() && keep_mode && ::fchmod(fd, existing.st_mode & 07777) != 0) written = fail(os_error_text(errno));
    if (written.ok() && existing_mode == ExistingMode::Exact && ::fchmod(fd, mode) != 0)
        written = fail(os_error_text(errno));
    if (written.ok() && ::fsync(fd) != 0) written = fail(os_error_text(errno));
    if (::close(fd) != 0 && written.ok()) written = fail(os_error_text(errno));
    if (written.ok() && ::rename(temp.c_str(), path.c_str()) != 0) written = fail(os_error_text(errno));
    if (!written.ok()) {
        ::unlink(temp.c_str());
        return written;
    }
    // The rename itself lives in the folder: sync it too so the new name survives a crash.
    int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return ok_status();
}

}  // namespace qs
