#include "commands/chat_history/chat_ids.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <chrono>

#include "support/os_error.h"

namespace qs::chat {

Result<std::string> new_uuid_v4() {
    std::array<unsigned char, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail("Could not generate an id: " + io_error_text(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);

    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 0x0f]);
    }
    return out;
}

std::int64_t now_millis() {
    using namespace std::chrono;
    auto since_epoch = system_clock::now().time_since_epoch();
    if (since_epoch.count() < 0) return 0;
    return duration_cast<milliseconds>(since_epoch).count();
}

}  // namespace qs::chat
