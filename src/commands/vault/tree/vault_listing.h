#pragma once
// The whole vault as one flat list of folders and notes, with the few front-matter facts the
// file tree shows.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "commands/vault_files/vault_paths.h"
#include "lib/record_shape.h"
#include "support/json.h"
#include "support/result.h"
#include "support/test_seams.h"

namespace qs {

struct VaultEntry {
    static constexpr std::string_view record_name = "VaultEntry";
    std::string entry_type;  // "directory" or "markdown"
    std::string relative_path;
    std::string name;
    std::optional<std::string> markdown_doc_type;
    std::optional<std::string> markdown_status;
    std::optional<bool> markdown_searchable;  // only ever false

    static auto members() {
        using R = VaultEntry;
        return std::tuple{record_field("entryType", &R::entry_type),
                          record_field("relativePath", &R::relative_path),
                          record_field("name", &R::name),
                          record_field_or_omitted("markdownDocType", &R::markdown_doc_type),
                          record_field_or_omitted("markdownStatus", &R::markdown_status),
                          record_field_or_omitted("markdownSearchable", &R::markdown_searchable)};
    }
};

// Notes' heads are read on several threads; the reply does not depend on how many.
Result<std::vector<VaultEntry>> list_vault_entries(const std::string& vault_root);
// The same on a root its caller has resolved.
Result<std::vector<VaultEntry>> list_vault_entries_at(const VaultRoot& root);

// What opening a folder that already holds notes as the vault does to its index: the rows follow
// the notes as a listing's catch-up makes them (a row whose note is unchanged keeps its stored
// embedding), or, when the index has no rows, it is built. Fails with the message of the walk,
// the index or the rebuild.
Status adopt_vault_index(const VaultRoot& root);

// The entries a whole listing would hold at these vault-relative paths and below them, read now,
// without walking the rest of the vault: a changed note gives its own entry, a folder its own
// and everything it holds, and a path that is gone, that the listing leaves out or that lies
// beyond a link gives nothing. Sorted as the listing is.
Result<std::vector<VaultEntry>> list_vault_entries_for_paths(const std::string& vault_root,
                                                             const std::vector<std::string>& relative_paths);

#ifdef QS_TESTING
namespace test_seams {
// Runs with a folder's vault-relative path when the listing has met it in its parent and is about
// to open it.
extern Hook<const std::string&> listing_folder;
}  // namespace test_seams
#endif

}  // namespace qs
