#pragma once
// Checks minisign signatures, in the Ed25519 forms the minisign tool writes, against one trusted
// public key. The signature text comes from the network: every field is checked before use.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/result.h"

namespace qs {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

// The key from the text of its file: an "untrusted comment:" line, then the key line.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text);

// The key from the base64 of its whole file, the form the configuration carries.
Result<MinisignPublicKey> decode_minisign_public_key(std::string_view base64_of_file);

// Standard base64 (with padding) to bytes; none when the text is not base64.
Result<std::string> decode_base64(std::string_view text);

// Verifies `data` against the text of a signature file. Both the prehashed form (BLAKE2b-512 of
// the data is signed) and the legacy form (the data itself) are accepted; the key id must be the
// key's, and the trusted comment must carry a valid global signature. Answers the trusted comment.
Result<std::string> verify_minisign(std::span<const std::uint8_t> data, std::string_view signature_text,
                                    const MinisignPublicKey& key);

}  // namespace qs
