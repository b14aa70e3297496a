#include "shell/updates/update_manifest.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

// "untrusted comment: x\n..." base64-encoded, as a manifest carries a signature file.
constexpr const char* kSignatureB64 = "dW50cnVzdGVkIGNvbW1lbnQ6IHgKc2lnCnRydXN0ZWQgY29tbWVudDogdAphYmMK";
constexpr const char* kSignatureText = "untrusted comment: x\nsig\ntrusted comment: t\nabc\n";

Json manifest(const char* version) {
    return Json{{"version", version},
                {"notes", "Faster search."},
                {"pub_date", "2026-12-01T10:00:00Z"},
                {"platforms",
                 {{"windows-x86_64", {{"url", "https://u.example/q.msi"}, {"signature", "AAAA"}}},
                  {"linux-x86_64", {{"url", "https://u.example/quillstack"}, {"signature", kSignatureB64}}}}}};
}

TEST(UpdateManifest, OffersOnlyANewerReleaseForThisPlatform) {
    const ReleaseVersion installed = *parse_release_version("0.1.6");
    auto offered = read_update_manifest(manifest("1.2.0").dump(), installed);
    ASSERT_TRUE(offered.ok()) << offered.error();
    ASSERT_TRUE(offered->has_value());
    const UpdateOffer& o = **offered;
    EXPECT_EQ(o.version, "1.2.0");
    EXPECT_EQ(o.notes, "Faster search.");
    EXPECT_EQ(o.pub_date, "2026-12-01T10:00:00Z");
    EXPECT_EQ(o.url, "https://u.example/quillstack");
    EXPECT_EQ(o.signature, kSignatureText);
    EXPECT_EQ(o.raw, manifest("1.2.0"));

    for (const char* not_newer : {"0.1.6", "0.1.5", "0.1.6-rc.1", "v0.1.6"}) {
        auto none = read_update_manifest(manifest(not_newer).dump(), installed);
        ASSERT_TRUE(none.ok()) << not_newer << ": " << none.error();
        EXPECT_FALSE(none->has_value()) << not_newer;
    }

    Json bare = manifest("0.1.7");
    bare.erase("notes");
    bare.erase("pub_date");
    bare["platforms"]["linux-x86_64"]["signature"] = kSignatureText;
    auto plain = read_update_manifest(bare.dump(), installed);
    ASSERT_TRUE(plain.ok() && plain->has_value()) << (plain.ok() ? "" : plain.error());
    EXPECT_FALSE((*plain)->notes);
    EXPECT_FALSE((*plain)->pub_date);
    EXPECT_EQ((*plain)->signature, kSignatureText);
}

TEST(UpdateManifest, RefusesManifestsItCannotTrustOrUse) {
    const ReleaseVersion installed = *parse_release_version("0.1.6");
    auto with = [](auto change) {
        Json m = manifest("1.2.0");
        change(m);
        return m.dump();
    };
    struct Case {
        std::string text;
        const char* failure;
    };
    const Case cases[] = {
        {"not json", "The update manifest is not a JSON object."},
        {"[1]", "The update manifest is not a JSON object."},
        {with([](Json& m) { m.erase("version"); }), "The update manifest has no \"version\"."},
        {with([](Json& m) { m["version"] = 12; }), "The update manifest's \"version\" is not text."},
        {with([](Json& m) { m["version"] = "latest"; }),
         "The update manifest's version \"latest\" is not a semantic version."},
        {with([](Json& m) { m["notes"] = Json::array(); }), "The update manifest's \"notes\" is not text."},
        {with([](Json& m) { m.erase("platforms"); }), "The update manifest lists no platforms."},
        {with([](Json& m) { m["platforms"].erase("linux-x86_64"); }),
         "The update manifest offers no build for linux-x86_64."},
        {with([](Json& m) { m["platforms"]["linux-x86_64"].erase("url"); }),
         "The update manifest has no \"url\" for this platform."},
        {with([](Json& m) { m["platforms"]["linux-x86_64"]["url"] = "http://u.example/quillstack"; }),
         "The update's download address is not an HTTPS address."},
        {with([](Json& m) { m["platforms"]["linux-x86_64"]["signature"] = ""; }),
         "The update manifest has no \"signature\" for this platform."},
        {with([](Json& m) { m["platforms"]["linux-x86_64"]["signature"] = "not base64!"; }),
         "The update manifest's signature is neither a signature file nor its base64."},
    };
    for (const Case& c : cases) {
        auto r = read_update_manifest(c.text, installed);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error(), c.failure) << c.text;
    }
}

}  // namespace
}  // namespace qs
