#pragma once
// Standard base64 (RFC 4648 alphabet, with padding), for data addresses, the update signature
// and the bytes the page writes to a file.
#include <optional>
#include <string>
#include <string_view>

namespace qs {

std::string base64_encode(std::string_view bytes);

// The bytes of canonical base64: padded to a multiple of four characters, no line breaks or
// spaces, unused bits zero. None for any other text.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace qs
