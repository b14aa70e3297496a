#include "shell/updates/minisign_signature.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "support/base64.h"

namespace qs {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
constexpr std::size_t kKeyBlob = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t kSigBlob = 2 + 8 + crypto_sign_BYTES;

// Lines without their ends; a file written on Windows ends its lines with "\r\n".
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

const std::uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

Status sodium_ready() {
    if (sodium_init() < 0) return fail("The signature library could not be initialised.");
    return ok_status();
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
    auto bytes = base64_decode(text);
    if (!bytes) return fail("The text is not base64.");
    return std::move(*bytes);
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
    std::vector<std::string_view> lines = split_lines(file_text);
    if (lines.size() < 2 || !lines[0].starts_with(kUntrusted))
        return fail("The update public key is not a minisign public key.");
    auto blob = decode_base64(lines[1]);
    if (!blob.ok() || blob->size() != kKeyBlob || blob->compare(0, 2, "Ed") != 0)
        return fail("The update public key is not a minisign Ed25519 key.");
    MinisignPublicKey key;
    std::copy_n(bytes_of(*blob) + 2, key.key_id.size(), key.key_id.begin());
    std::copy_n(bytes_of(*blob) + 10, key.key.size(), key.key.begin());
    return key;
}

Result<MinisignPublicKey> decode_minisign_public_key(std::string_view base64_of_file) {
    auto file = decode_base64(base64_of_file);
    if (!file.ok()) return fail("The update public key is not base64.");
    return parse_minisign_public_key(*file);
}

Result<std::string> verify_minisign(std::span<const std::uint8_t> data, std::string_view signature_text,
                                    const MinisignPublicKey& key) {
    QS_CHECK(sodium_ready());
    std::vector<std::string_view> lines = split_lines(signature_text);
    if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
        return fail("The update's signature is not a minisign signature.");
    auto blob = decode_base64(lines[1]);
    auto global = decode_base64(lines[3]);
    if (!blob.ok() || blob->size() != kSigBlob || !global.ok() || global->size() != crypto_sign_BYTES)
        return fail("The update's signature is not a minisign signature.");

    std::string_view algorithm(blob->data(), 2);
    bool prehashed = algorithm == "ED";
    if (!prehashed && algorithm != "Ed") return fail("The update's signature uses an unknown algorithm.");
    if (!std::equal(key.key_id.begin(), key.key_id.end(), bytes_of(*blob) + 2))
        return fail("The update was signed with a key this program does not trust.");

    const std::uint8_t* signature = bytes_of(*blob) + 10;
    int checked;
    if (prehashed) {
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
        checked = crypto_sign_verify_detached(signature, digest.data(), digest.size(), key.key.data());
    } else {
        checked = crypto_sign_verify_detached(signature, data.data(), data.size(), key.key.data());
    }
    if (checked != 0) return fail("The update's signature does not match the download.");

    // The global signature covers the file signature and the trusted comment together, so a
    // comment cannot be moved to another signature or altered.
    std::string_view comment = lines[2].substr(kTrusted.size());
    std::string covered(reinterpret_cast<const char*>(signature), crypto_sign_BYTES);
    covered.append(comment);
    if (crypto_sign_verify_detached(bytes_of(*global), bytes_of(covered), covered.size(), key.key.data()) != 0)
        return fail("The update signature's trusted comment has been altered.");
    return std::string(comment);
}

}  // namespace qs
