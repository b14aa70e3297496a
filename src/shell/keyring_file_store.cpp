#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shell/file_replace.h"
#include "shell/keyring_store.h"

namespace qs {

namespace {

std::string key_file_name(const std::string& service, const std::string& key) {
    // The NUL cannot occur in either text, so no two pairs share a name.
    std::string both = service + '\0' + key;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(both.data(), both.size(), digest, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Creates the folder (and its own folder) private to the user, and refuses one that is a link,
// not a folder, or someone else's.
Status ensure_private_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder.parent_path().parent_path(), ec);
    for (const auto& dir : {folder.parent_path(), folder}) {
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error_text(errno));
        struct stat st{};
        if (::lstat(dir.c_str(), &st) != 0) return fail(os_error_text(errno));
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            return fail("The keyring folder " + dir.string() + " is not a folder of this user.");
    }
    return ::chmod(folder.c_str(), 0700) == 0 ? ok_status() : Status(fail(os_error_text(errno)));
}

class FileKeyring final : public KeyringStore {
public:
    explicit FileKeyring(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    Result<std::optional<std::string>> get(const std::string& service, const std::string& key) override {
        std::filesystem::path path = m_folder / key_file_name(service, key);
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) return std::optional<std::string>{};
            return fail(os_error_text(errno));
        }
        std::string value;
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                int err = errno;
                ::close(fd);
                return fail(os_error_text(err));
            }
            if (n == 0) break;
            value.append(buf, static_cast<std::size_t>(n));
        }
        ::close(fd);
        return std::optional<std::string>(std::move(value));
    }

    Status set(const std::string& service, const std::string& key, const std::string& value) override {
        QS_CHECK(ensure_private_folder(m_folder));
        auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
        return replace_file(m_folder / key_file_name(service, key), bytes, 0600, ExistingMode::Replace);
    }

    Status remove(const std::string& service, const std::string& key) override {
        std::filesystem::path path = m_folder / key_file_name(service, key);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(os_error_text(errno));
        return ok_status();
    }

private:
    std::filesystem::path m_folder;
};

}  // namespace

std::unique_ptr<KeyringStore> make_file_keyring(std::filesystem::path folder) {
    return std::make_unique<FileKeyring>(std::move(folder));
}

}  // namespace qs
