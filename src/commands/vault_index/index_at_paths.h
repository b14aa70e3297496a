#pragma once
// The index brought in line with the notes at a few paths that changed on disk behind the
// program's back, as the watch of the vault reports them: the same step the listing's catch-up
// takes for the whole vault, without looking at the rest of it.
#include <string>
#include <vector>

#include "commands/vault_files/vault_paths.h"
#include "support/result.h"

namespace qs {

// `paths` are vault-relative paths of notes and folders; `notes` the notes listed at or below
// them now. A note whose content or place differs from its row is indexed again (which clears
// its stored embedding), one whose row still holds its content keeps the row and its embedding,
// and a row at or below a path whose note is no longer listed there is removed. A vault without
// an index is left without one when no note is listed.
Status catch_up_at_paths(const VaultRoot& root, const std::vector<std::string>& paths,
                         const std::vector<std::string>& notes);

}  // namespace qs
