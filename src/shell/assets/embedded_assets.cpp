/*
 * Finds embedded files by key and unpacks them on request. Each get() decompresses afresh and
 * keeps nothing, so callers own what they receive.
 */
#include "shell/assets/embedded_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <stdexcept>

namespace qs {

// The binary search relies on the records being sorted by key. It yields the first key not less
// than the one sought, hence the equality check after it.
const AssetRecord* EmbeddedAssets::find(std::string_view key) const {
    auto it = std::lower_bound(records.begin(), records.end(), key,
                               [](const AssetRecord& r, std::string_view k) { return r.key < k; });
    if (it == records.end() || it->key != key) return nullptr;
    return &*it;
}

std::optional<std::string> EmbeddedAssets::get(std::string_view key) const {
    const AssetRecord* record = find(key);
    if (!record) return std::nullopt;
    std::string out(record->content_size, '\0');
    // Holds the buffer's capacity going in and the decoded length coming out. A length other than
    // the recorded one counts as a corrupt build and throws, unlike a missing key.
    size_t decoded = out.size();
    auto status =
        BrotliDecoderDecompress(record->size, record->data, &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != record->content_size)
        throw std::logic_error("embedded asset does not decompress: " + std::string(key));
    return out;
}

std::vector<std::string_view> EmbeddedAssets::script_hashes_of(std::string_view page) const {
    std::vector<std::string_view> out(script_hashes.begin(), script_hashes.end());
    for (const auto& entry : inline_hashes)
        if (entry.page == page) out.insert(out.end(), entry.hashes.begin(), entry.hashes.end());
    return out;
}

}  // namespace qs
