/*
 * Reads the JSON update manifest and decides whether it offers something newer than the installed
 * version. There are three outcomes: an error for a malformed manifest, an empty optional when
 * there is nothing newer, and a filled offer. The signature is only decoded here, not verified.
 */
#include "shell/updates/update_manifest.h"

#include "shell/updates/minisign_signature.h"

namespace qs {

namespace {

Result<std::optional<std::string>> optional_text(const Json& object, const char* key) {
    auto it = object.find(key);
    // A missing key and an explicit null both count as absent, while any other non-text value is
    // an error.
    if (it == object.end() || it->is_null()) return std::optional<std::string>{};
    if (!it->is_string()) return fail(std::string("The update manifest's \"") + key + "\" is not text.");
    return std::optional<std::string>(it->get<std::string>());
}

// Empty text counts as missing. The where argument only completes the error message, for example
// with " for this platform".
Result<std::string> required_text(const Json& object, const char* key, const char* where) {
    QS_TRY(value, optional_text(object, key));
    if (!value || value->empty()) return fail(std::string("The update manifest has no \"") + key + "\"" + where + ".");
    return std::move(*value);
}

// The manifest carries the signature file base64-encoded, so that it fits one JSON line; the
// plain text is taken as well.
Result<std::string> signature_text(std::string value) {
    if (value.starts_with("untrusted comment:")) return value;
    auto decoded = decode_base64(value);
    if (!decoded.ok()) return fail("The update manifest's signature is neither a signature file nor its base64.");
    return std::move(decoded).value();
}

}  // namespace

Result<std::optional<UpdateOffer>> read_update_manifest(std::string_view manifest_text,
                                                        const ReleaseVersion& installed) {
    // With exceptions turned off, a syntax error gives a discarded value, which is tested next.
    Json manifest = Json::parse(manifest_text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) return fail("The update manifest is not a JSON object.");
    UpdateOffer offer;
    QS_TRY(version, required_text(manifest, "version", ""));
    auto parsed = parse_release_version(version);
    if (!parsed) return fail("The update manifest's version \"" + version + "\" is not a semantic version.");
    // An equal or older version ends here, before the platforms are looked at, so such a manifest
    // may lack a build for this system without causing an error.
    if (compare_release_versions(*parsed, installed) <= 0) return std::optional<UpdateOffer>{};
    offer.version = std::move(version);
    QS_TRY(notes, optional_text(manifest, "notes"));
    QS_TRY(pub_date, optional_text(manifest, "pub_date"));
    offer.notes = std::move(notes);
    offer.pub_date = std::move(pub_date);

    auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_object()) return fail("The update manifest lists no platforms.");
    auto entry = platforms->find(std::string(kUpdatePlatform));
    if (entry == platforms->end() || !entry->is_object())
        return fail("The update manifest offers no build for " + std::string(kUpdatePlatform) + ".");
    QS_TRY(url, required_text(*entry, "url", " for this platform"));
    if (!url.starts_with("https://")) return fail("The update's download address is not an HTTPS address.");
    QS_TRY(signature, required_text(*entry, "signature", " for this platform"));
    QS_TRY(text, signature_text(std::move(signature)));
    offer.url = std::move(url);
    offer.signature = std::move(text);
    // The manifest is moved last because platforms and entry point into it; the url and signature
    // were copied out before.
    offer.raw = std::move(manifest);
    return std::optional<UpdateOffer>(std::move(offer));
}

}  // namespace qs
