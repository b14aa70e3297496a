/*
 * Makes the run's key from kernel randomness and checks the keys that callers present against it.
 */
#include "shell/browser/host_key.h"

#include <openssl/crypto.h>
#include <sodium.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace qs::loopback {

std::string make_host_key() {
    std::array<unsigned char, 32> bytes{};
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked or be interrupted, so the loop goes on from
    // filled.
    while (filled < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
    // sodium_bin2hex also writes a closing NUL: 64 digits need 65 characters, and pop_back removes
    // the last.
    std::string hex(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    hex.pop_back();
    return hex;
}

bool key_matches(std::string_view given, std::string_view expected) {
    // An empty expected key matches nothing, not even an empty given one.
    if (expected.empty() || given.size() != expected.size()) return false;
    return CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

}  // namespace qs::loopback
