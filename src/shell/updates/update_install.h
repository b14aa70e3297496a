#pragma once
// Putting a downloaded release in place of the installed program. The download is checked
// against the trusted key first; until it passes, nothing on disk is touched.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "lib/app_config.h"
#include "shell/updates/minisign_signature.h"
#include "support/result.h"

namespace qs {

// The file an update replaces: the running program's own file (after an earlier update in this
// run, the file now at its path), or, in builds that allow it, the file that the environment
// variable QS_UPDATE_TARGET names.
Result<std::filesystem::path> update_target(const UpdaterConfig& config);

// A copy that the system's package manager installed is refused: its files are the package's.
Status check_self_updatable(const std::filesystem::path& target);

// Verifies the signature, reads the release's files (the program alone, or the program with its
// helpers in a .tar.gz), and puts each in place of the installed one (mode 0755): the program at
// `target`, a helper where the install layout keeps it. On any failure every file is left as it was.
Status install_update(std::span<const std::uint8_t> artefact, std::string_view signature_text,
                      const MinisignPublicKey& key, const std::filesystem::path& target);

}  // namespace qs
