#include "commands/chat_history/os_error_text.h"

#include <cstring>

namespace qs::chat {

std::string os_error_text(int error_number) {
    char buffer[256];
    // The GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = strerror_r(error_number, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace qs::chat
