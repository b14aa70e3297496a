#pragma once
// Putting a downloaded release in place of the installed program. The download is checked
// against the trusted key first; until it passes, nothing on disk is touched.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "config/app_config.h"
#include "shell/minisign_signature.h"
#include "support/result.h"

namespace qs {

// The file an update replaces: the running program's own file (after an earlier update in this
// run, the file now at its path), or, in builds that allow it, the file that the environment
// variable QS_UPDATE_TARGET names.
Result<std::filesystem::path> update_target(const UpdaterConfig& config);

// Verifies the signature, checks that the download is a Linux program, and replaces `target`
// with it atomically (mode 0755). On any failure `target` is left as it was.
Status install_update(std::span<const std::uint8_t> artefact, std::string_view signature_text,
                      const MinisignPublicKey& key, const std::filesystem::path& target);

}  // namespace qs
