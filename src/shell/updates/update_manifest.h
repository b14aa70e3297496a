#pragma once
// The release manifest the update server publishes, and what it offers this program.
//
// {"version": "1.2.0", "notes": "...", "pub_date": "2026-12-01T10:00:00Z",
//  "platforms": {"linux-x86_64": {"url": "https://.../quillstack", "signature": "<base64 of the .minisig file>"}}}
#include <optional>
#include <string>
#include <string_view>

#include "shell/updates/release_version.h"
#include "support/json.h"
#include "support/result.h"

namespace qs {

// The platform entry this build installs from.
inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";

struct UpdateOffer {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string url;
    std::string signature;  // the text of the signature file
    Json raw;               // the whole manifest
};

// None when the manifest offers nothing newer than `installed`.
Result<std::optional<UpdateOffer>> read_update_manifest(std::string_view manifest_text,
                                                        const ReleaseVersion& installed);

}  // namespace qs
