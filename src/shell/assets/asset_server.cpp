/*
 * Turns a request path into a file of the embedded set with its type and, for HTML, its policy.
 * The path is decoded once, trimmed of its outer slashes and tried under several keys, the root
 * page coming last. The key that matched, not the path asked for, then decides both the MIME type
 * and the script hashes.
 */
#include "shell/assets/asset_server.h"

#include <cstring>

namespace qs {
namespace {

// Makes a single pass, so "%2541" gives "%41" and not "A". A "%" without two hex digits after it
// is kept as it stands.
std::string percent_decode(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < in.size(); ++i) {
        // The last digit sits at i + 2, so that index must lie inside the input. "%2F" gives 2 *
        // 16 + 15 = 47, a slash.
        if (in[i] == '%' && i + 2 < in.size() && hex(in[i + 1]) >= 0 && hex(in[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(in[i + 1]) * 16 + hex(in[i + 2])));
            i += 2;
        } else {
            out.push_back(in[i]);
        }
    }
    return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Gives an empty view when no signature fits, which sends the caller on to the extension. Content
// shorter than a signature simply compares unequal.
std::string_view signature_mime(std::string_view c) {
    auto starts = [&](std::string_view sig) { return c.substr(0, sig.size()) == sig; };
    // RIFF is a container for several formats, so the form name at byte 8 must match too. The size
    // check keeps substr(8, 4) from throwing on short content.
    if (c.size() >= 12 && starts("RIFF") && c.substr(8, 4) == "WEBP") return "image/webp";
    if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
    if (starts("\xFF\xD8\xFF")) return "image/jpeg";
    if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
    // The length is given because the literal begins with a NUL; without it the signature would be
    // empty and match any content.
    if (starts(std::string_view("\0asm", 4))) return "application/wasm";
    if (starts("%PDF-")) return "application/pdf";
    if (starts("wOFF")) return "font/woff";
    if (starts("wOF2")) return "font/woff2";
    if (starts(std::string_view("\0\0\1\0", 4))) return "image/vnd.microsoft.icon";
    return {};
}

}  // namespace

std::string mime_type_for(std::string_view path, std::string_view content) {
    if (!ends_with(path, ".svg")) {
        std::string_view sig = signature_mime(content);
        if (!sig.empty()) return std::string(sig);
    }
    // The text after the last dot is compared case-sensitively; a path without a dot, or with an
    // unlisted extension, ends as text/html.
    auto dot = path.rfind('.');
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    if (ext == "js" || ext == "mjs") return "text/javascript";
    if (ext == "css" || ext == "less" || ext == "sass" || ext == "styl") return "text/css";
    if (ext == "csv") return "text/csv";
    if (ext == "html") return "text/html";
    if (ext == "json") return "application/json";
    if (ext == "jsonld") return "application/ld+json";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "ico") return "image/vnd.microsoft.icon";
    if (ext == "mp4") return "video/mp4";
    if (ext == "rtf") return "application/rtf";
    if (ext == "txt") return "text/plain";
    if (ext == "bin") return "application/octet-stream";
    // The WebAssembly runtime files of the embedding worker must be typed for streaming compile.
    if (ext == "wasm") return "application/wasm";
    return "text/html";
}

std::string page_policy(std::string_view configured_csp, const std::vector<std::string_view>& hashes) {
    std::string policy(configured_csp);
    std::string sources = "'self'";
    for (auto h : hashes) {
        sources += ' ';
        sources += h;
    }
    auto pos = policy.find("script-src");
    if (pos == std::string::npos) {
        policy += "; script-src " + sources;
    } else {
        // An existing script-src keeps its sources; 'self' and the hashes join them.
        auto end = policy.find(';', pos);
        // The directive ends at its semicolon or at the end of the policy, and the additions go in
        // just before that. In "script-src 'unsafe-eval'; img-src data:" that is offset 24, so
        // img-src stays untouched.
        if (end == std::string::npos) end = policy.size();
        std::string existing = policy.substr(pos, end - pos);
        std::string added;
        if (existing.find("'self'") == std::string::npos) added += " 'self'";
        for (auto h : hashes) {
            added += ' ';
            added += h;
        }
        policy.insert(end, added);
    }
    return policy;
}

ServedAsset serve_asset(const EmbeddedAssets& assets, std::string_view configured_csp, std::string_view raw_path) {
    std::string path = percent_decode(raw_path);
    // This comes before the empty check so that "/" also becomes the root page. "/guide/" becomes
    // "guide" here.
    if (!path.empty() && path.back() == '/') path.pop_back();
    if (path.empty()) path = "index.html";
    else if (path.front() == '/') path.erase(0, 1);

    // The first key present wins, so an exact file goes before a page of the same name: "about"
    // tries "/about", then "/about.html", then "/about/index.html".
    std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
    ServedAsset out;
    for (const auto& key : candidates) {
        if (auto body = assets.get(key)) {
            out.key = key;
            out.body = std::move(*body);
            break;
        }
    }
    // Reached only when the set lacks even the root page; the reply then has an empty body and no
    // policy.
    if (out.key.empty()) {
        out.key = "/index.html";
        out.mime = "text/html";
        return out;
    }
    if (ends_with(out.key, ".html")) out.csp = page_policy(configured_csp, assets.script_hashes_of(out.key));
    // Typed by what is served: the fallback page is HTML whatever name was asked for.
    out.mime = mime_type_for(out.key, out.body);
    return out;
}

}  // namespace qs
