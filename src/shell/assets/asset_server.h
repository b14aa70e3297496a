#pragma once
// Answers the page's requests for its own files from the embedded asset set.
#include <optional>
#include <string>
#include <string_view>

#include "shell/assets/embedded_assets.h"

namespace qs {

struct ServedAsset {
    std::string key;  // the asset served, "/index.html" when nothing else matched
    std::string mime;
    std::string body;
    std::optional<std::string> csp;  // Content-Security-Policy header for HTML pages
};

struct HeaderLine {
    std::string_view name;
    std::string_view value;
};

// Sent with every file of the page's own origin, in both hosts. They make the page
// cross-origin isolated, which is what lets the embedding worker's runtime share memory with
// its threads; the page and its workers then load nothing from elsewhere that has not agreed
// to it (the model host answers with CORS), and no other site may embed these files.
inline constexpr HeaderLine k_isolation_headers[] = {
    {"Cross-Origin-Opener-Policy", "same-origin"},
    {"Cross-Origin-Embedder-Policy", "require-corp"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
};

// `path` is the request's path (no query), percent-encoded as it came.
ServedAsset serve_asset(const EmbeddedAssets& assets, std::string_view configured_csp, std::string_view path);

// The policy with "script-src 'self'" and the given hashes added.
std::string page_policy(std::string_view configured_csp, const std::vector<std::string_view>& hashes);

// MIME type by content signature, then by the path's extension.
std::string mime_type_for(std::string_view path, std::string_view content);

}  // namespace qs
