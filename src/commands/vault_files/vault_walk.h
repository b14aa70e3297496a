#pragma once
// The one folder walk of the vault: a stack of folders, the folder pushed last visited next,
// entries in the order the system lists them, followed folder links only once no folder is
// left that can be reached without one. It never leaves the vault and never loops: a followed
// folder link must lead inside the vault, and no folder is visited twice.
#include <filesystem>
#include <functional>

#include "support/result.h"

namespace qs {

namespace fs = std::filesystem;

struct VaultWalkOptions {
    // Leave out every file and folder whose name starts with "." (".corvan" among them), at any
    // depth, with all it holds.
    bool skip_hidden_entries = false;
    // Enter links to folders (inside the vault only). When false such a link is handed to the
    // visitor as a non-folder entry.
    bool follow_folder_links = false;
};

// Called for every entry; `is_folder` tells whether the walk will enter it. A failure ends the
// walk with that message. A folder that cannot be listed, or an entry that cannot be read,
// ends it with the system's text.
using VaultWalkVisitor = std::function<Status(const fs::path& entry, bool is_folder)>;

Status walk_vault(const fs::path& canonical_root, const fs::path& start, const VaultWalkOptions& options,
                  const VaultWalkVisitor& visit);

}  // namespace qs
