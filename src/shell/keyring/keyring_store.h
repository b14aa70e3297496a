#pragma once
// Where the sign-in session is kept between runs: the system's Secret Service when one answers,
// otherwise private files in the per-user data folder.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/result.h"

namespace qs {

// A value is found by its service (the program, or a part of it) and its key within that.
class KeyringStore {
public:
    virtual ~KeyringStore() = default;
    virtual Result<std::optional<std::string>> get(const std::string& service, const std::string& key) = 0;
    virtual Status set(const std::string& service, const std::string& key, const std::string& value) = 0;
    // Removing a key that is not stored is not an error.
    virtual Status remove(const std::string& service, const std::string& key) = 0;
};

// Files in `folder` (created 0700; each value a 0600 file named by the SHA-256 of its service
// and key, so no key can name a path).
std::unique_ptr<KeyringStore> make_file_keyring(std::filesystem::path folder);

// None when this build has no Secret Service support or no service answers now.
std::unique_ptr<KeyringStore> make_secret_service_keyring();

}  // namespace qs
