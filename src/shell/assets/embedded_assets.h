#pragma once
// The front end's build output, compiled in as brotli streams.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct AssetRecord {
    std::string_view key;  // "/" + path below the build output
    const std::uint8_t* data;
    std::size_t size;          // stored (compressed) bytes
    std::size_t content_size;  // decompressed bytes
};

struct PageScriptHashes {
    std::string_view page;  // key of an HTML page
    std::span<const std::string_view> hashes;
};

struct EmbeddedAssets {
    std::span<const AssetRecord> records;  // sorted by key
    std::span<const std::string_view> script_hashes;
    std::span<const PageScriptHashes> inline_hashes;

    const AssetRecord* find(std::string_view key) const;
    // Decompresses the whole stream into a new buffer; no value when no record has the key.
    std::optional<std::string> get(std::string_view key) const;
    // The script hash list followed by the page's inline-script hashes.
    std::vector<std::string_view> script_hashes_of(std::string_view page) const;
};

// The table generated from the front-end build; linked into the two programs only.
const EmbeddedAssets& embedded_assets();

}  // namespace qs
