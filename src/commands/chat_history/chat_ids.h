#pragma once
// Identifiers and time stamps of the chat store.
#include <cstdint>
#include <string>

#include "support/result.h"

namespace qs::chat {

// A UUID version 4 from the kernel's secure random source, 36 lower-case hyphenated characters.
Result<std::string> new_uuid_v4();

// Milliseconds since the Unix epoch; 0 when the clock reads a time before it.
std::int64_t now_millis();

}  // namespace qs::chat
