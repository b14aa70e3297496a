/*
 * Checks how request paths map to assets, and how policies and MIME types are put together. The
 * fixture compresses small files with brotli and keeps the bytes and keys that its records point
 * into. A test adds its files first and then calls assets() once for the finished set.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>

#include "shell/assets/asset_server.h"

namespace qs {
namespace {

// A small asset set built the way the build step builds the real one.
class AssetFixture : public ::testing::Test {
protected:
    void add(std::string key, std::string content) {
        // Goes in as the room available and comes back as the bytes written, to which the stream
        // is then cut.
        size_t size = BrotliEncoderMaxCompressedSize(content.size()) + 16;
        std::string& stream = m_streams.emplace_back(size, '\0');
        ASSERT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, content.size(),
                                          reinterpret_cast<const uint8_t*>(content.data()), &size,
                                          reinterpret_cast<uint8_t*>(stream.data())));
        stream.resize(size);
        m_keys.push_back(std::move(key));
        // The record holds views of the stored key and stream, not copies. Both live in deques
        // because appending to a deque leaves its existing elements in place; a vector could move
        // them and leave earlier records dangling.
        m_records.push_back({m_keys.back(), reinterpret_cast<const uint8_t*>(stream.data()), size, content.size()});
    }
    const EmbeddedAssets& assets() {
        // Lookup is a binary search, so the records must be ordered by key whatever order they
        // were added in. The set spans m_records, so a later add() could leave it pointing at
        // freed storage.
        std::sort(m_records.begin(), m_records.end(), [](auto& a, auto& b) { return a.key < b.key; });
        m_assets = EmbeddedAssets{m_records, m_hashes, {}};
        return m_assets;
    }

    std::deque<std::string> m_streams, m_keys;
    std::vector<AssetRecord> m_records;
    std::vector<std::string_view> m_hashes{"'sha256-AAA='", "'sha256-BBB='"};
    EmbeddedAssets m_assets;
};

constexpr std::string_view kPolicy = "default-src 'self'; style-src 'self' 'unsafe-inline'";

TEST_F(AssetFixture, PathsFallBackToTheRootPageWithItsPolicy) {
    add("/index.html", "<html>root</html>");
    add("/assets/app.js", "console.log(1)");
    add("/guide/index.html", "<html>guide</html>");
    add("/about.html", "<html>about</html>");
    // The explicit length of 16 keeps the NUL bytes of the size field; otherwise the string would
    // stop after five bytes and lose the WEBP mark.
    add("/logo.webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16));
    add("/sample.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
    add("/data.json", "{}");
    const auto& set = assets();

    struct Case {
        const char* path;
        const char* key;
        const char* mime;
        bool policy;
    };
    // Unknown names are expected to give the root page typed as HTML, even "/missing.js".
    // "/x%00.js" decodes to a name with a NUL inside, which matches no key, while "%2F" works as a
    // path separator.
    const Case cases[] = {
        {"/", "/index.html", "text/html", true},
        {"", "/index.html", "text/html", true},
        {"/nothing-here", "/index.html", "text/html", true},
        {"/missing.js", "/index.html", "text/html", true},
        {"/x.txt", "/index.html", "text/html", true},
        {"/x%00.js", "/index.html", "text/html", true},
        {"/assets/app.js", "/assets/app.js", "text/javascript", false},
        {"/assets%2Fapp.js", "/assets/app.js", "text/javascript", false},
        {"/guide/", "/guide/index.html", "text/html", true},
        {"/about", "/about.html", "text/html", true},
        {"/logo.webp", "/logo.webp", "image/webp", false},
        {"/sample.svg", "/sample.svg", "image/svg+xml", false},
        {"/data.json", "/data.json", "application/json", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ServedAsset served = serve_asset(set, kPolicy, c.path);
        EXPECT_EQ(served.key, c.key);
        EXPECT_EQ(served.mime, c.mime);
        EXPECT_EQ(served.csp.has_value(), c.policy);
    }
    EXPECT_EQ(serve_asset(set, kPolicy, "/about").body, "<html>about</html>");
    // The configured policy has no script-src, so a new directive is appended with 'self' and both
    // hashes in list order.
    EXPECT_EQ(*serve_asset(set, kPolicy, "/").csp,
              "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='");
}

TEST(PagePolicy, AddsToAnExistingScriptSource) {
    EXPECT_EQ(page_policy("script-src 'unsafe-eval'; img-src data:", {"'sha256-X='"}),
              "script-src 'unsafe-eval' 'self' 'sha256-X='; img-src data:");
    // A 'self' that is already present is not repeated, and with no hashes the policy comes back
    // unchanged.
    EXPECT_EQ(page_policy("script-src 'self'", {}), "script-src 'self'");
}

TEST(MimeType, SignatureFirstButNeverForSvg) {
    EXPECT_EQ(mime_type_for("x.bin", "\x89PNG\r\n\x1a\nrest"), "image/png");
    // The same PNG bytes as above, but an .svg name skips the signature check.
    EXPECT_EQ(mime_type_for("x.svg", "\x89PNG\r\n\x1a\nrest"), "image/svg+xml");
    EXPECT_EQ(mime_type_for("noext", "plain"), "text/html");
    EXPECT_EQ(mime_type_for("a.css", "body{}"), "text/css");
    // "xx" carries no icon signature, so this type comes from the extension.
    EXPECT_EQ(mime_type_for("a.ico", "xx"), "image/vnd.microsoft.icon");
}

}  // namespace
}  // namespace qs
