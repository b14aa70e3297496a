#include "commands/vault_files/vault_walk.h"

#include <sys/stat.h>

#include <set>
#include <utility>
#include <vector>

#include "commands/vault_files/vault_paths.h"
#include "support/os_error.h"
#include "support/safe_files.h"

namespace qs {
namespace {

using FolderId = std::pair<dev_t, ino_t>;

bool folder_id(const fs::path& folder, FolderId& id) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

}  // namespace

Status walk_vault(const fs::path& canonical_root, const fs::path& start, const VaultWalkOptions& options,
                  const VaultWalkVisitor& visit) {
    std::set<FolderId> seen;
    FolderId start_id;
    if (folder_id(start, start_id)) seen.insert(start_id);
    std::vector<fs::path> pending{start};
    // Folder links wait until every folder reachable without one has been seen, so that a folder
    // reached both ways is walked under its own path, whatever the order of the listing.
    std::vector<fs::path> linked;
    while (!pending.empty() || !linked.empty()) {
        if (pending.empty()) {
            fs::path link = std::move(linked.back());
            linked.pop_back();
            FolderId id;
            if (folder_id(link, id) && !seen.insert(id).second) continue;
            pending.push_back(link);
            QS_CHECK(visit(link, true));
            continue;
        }
        fs::path folder = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec) return fail(io_error_text(ec));
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) return fail(io_error_text(ec));
            const fs::directory_entry& entry = *it;
            if (options.skip_hidden_entries && is_hidden_vault_name(entry.path().filename().native())) continue;
            std::error_code type_ec;
            bool is_link = entry.is_symlink(type_ec);
            bool leads_to_folder = entry.is_directory(type_ec);
            bool enter = leads_to_folder && (!is_link || options.follow_folder_links);
            if (enter) {
                if (is_link) {
                    std::error_code canon_ec;
                    fs::path target = real_path(entry.path(), canon_ec);
                    if (!canon_ec && path_lies_inside(target, canonical_root)) linked.push_back(entry.path());
                    continue;
                }
                FolderId id;
                if (folder_id(entry.path(), id) && !seen.insert(id).second) continue;
                pending.push_back(entry.path());
            }
            QS_CHECK(visit(entry.path(), enter));
        }
        if (ec) return fail(io_error_text(ec));
    }
    return ok_status();
}

}  // namespace qs
