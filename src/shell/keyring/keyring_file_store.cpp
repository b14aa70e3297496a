#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shell/keyring/keyring_store.h"
#include "support/os_error.h"
#include "support/safe_files.h"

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
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(io_error_text(errno));
        struct stat st {};
        if (::lstat(dir.c_str(), &st) != 0) return fail(io_error_text(errno));
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            return fail("The keyring folder " + dir.string() + " is not a folder of this user.");
    }
    return ::chmod(folder.c_str(), 0700) == 0 ? ok_status() : Status(fail(io_error_text(errno)));
}

class FileKeyring final : public KeyringStore {
public:
    explicit FileKeyring(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    Result<std::optional<std::string>> get(const std::string& service, const std::string& key) override {
        std::filesystem::path path = m_folder / key_file_name(service, key);
        if (!entry_exists(path)) return std::optional<std::string>{};
        QS_TRY(value, read_file_bytes(path));
        return std::optional<std::string>(std::move(value));
    }

    Status set(const std::string& service, const std::string& key, const std::string& value) override {
        QS_CHECK(ensure_private_folder(m_folder));
        std::filesystem::path path = m_folder / key_file_name(service, key);
        // The folder is the user's alone, so the moment before the file is narrowed shows nothing.
        QS_CHECK(write_file_atomic(path, value));
        if (::chmod(path.c_str(), 0600) != 0) return fail(io_error_text(errno));
        return ok_status();
    }

    Status remove(const std::string& service, const std::string& key) override {
        std::filesystem::path path = m_folder / key_file_name(service, key);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(io_error_text(errno));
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
