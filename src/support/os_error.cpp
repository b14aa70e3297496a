#include "support/os_error.h"

#include <cstring>

namespace qs {

std::string io_error_text(int error_number) {
    char buf[256];
    // The GNU form returns a pointer that may or may not be the buffer.
    const char* text = strerror_r(error_number, buf, sizeof buf);
    std::string message = text ? text : "";
    while (!message.empty() &&
           (message.back() == ' ' || message.back() == '\n' || message.back() == '\r' || message.back() == '\t'))
        message.pop_back();
    return message + std::string(kOsErrorOpening) + std::to_string(error_number) + std::string(kOsErrorClosing);
}

std::string io_error_text(const std::error_code& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        return io_error_text(error.value());
    return error.message();
}

}  // namespace qs
