#pragma once
// Deflate64 ("enhanced deflate", ZIP method 9): deflate with a 64 KiB window, length code 285
// carrying 16 extra bits and distance codes 30 and 31. No library on this system decodes it.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/result.h"

namespace qs {

// Decodes the raw stream into exactly `size` bytes; more output than that, less, or a damaged
// stream is a failure, and nothing past `size` is ever written.
Result<std::string> inflate64(std::string_view compressed, std::uint64_t size);

}  // namespace qs
