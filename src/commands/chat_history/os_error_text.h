#pragma once
// The system's own text for an error number, in the form every message of this program uses.
#include <string>

namespace qs::chat {

// strerror's text, a blank and "(os error N)".
std::string os_error_text(int error_number);

}  // namespace qs::chat
