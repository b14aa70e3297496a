#pragma once
// Tells the page when the open vault's folders or notes change on disk, so that the tree and
// the search follow another program's changes without a click. One vault is watched at a time.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "lib/app_handle.h"
#include "lib/record_shape.h"
#include "support/json.h"
#include "support/result.h"

namespace qs {

// What one burst of changes touched.
struct WatchReport {
    // Vault-relative paths ("/" separators) of the folders and notes that were made, changed,
    // moved or deleted; a folder stands for everything below it. Empty with `everything`.
    std::vector<std::string> paths;
    // The watch lost track (its queue overflowed, the vault folder went away or came back, too
    // many paths at once): only a whole listing tells what is there now.
    bool everything = false;
    // Said once, with the first report after some folder could not be watched.
    bool partial = false;
};

struct FolderWatchOptions {
    std::chrono::milliseconds quiet{300};
    // How many folders may be watched before the watcher behaves as when the system's limit on
    // watches is met; 0 leaves only the system's limit. Tests set it: the system's limit is the
    // machine's, shared by every program of the user.
    std::size_t folder_limit = 0;
};

// Watches a folder tree with inotify and calls `changed` on its own thread once a burst of
// changes has been quiet for `quiet` (or has gone on for ten times that). Only changes that a
// listing can show count: folders, ".md" files, and the folder itself going away or coming
// back, after which it is watched again. Files this process wrote and nobody changed since are
// not reported. Dot-folders, where other programs and the index (".corvan") keep their data,
// are never watched, as the listing leaves them out; the
// program's own index writes would otherwise answer every listing with another.
class FolderWatcher {
public:
    FolderWatcher(const std::filesystem::path& root, FolderWatchOptions options,
                  std::function<void(const WatchReport&)> changed);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // False when inotify could not be set up; then nothing is ever reported.
    bool running() const;
    // False once some folder could not be watched because of the limit on watches: changes
    // there are not reported.
    bool complete() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The reply of the command: whether every folder of the vault is watched.
struct VaultWatch {
    static constexpr std::string_view record_name = "VaultWatch";
    bool complete = true;

    static auto members() { return std::tuple{record_field("complete", &VaultWatch::complete)}; }
};

// The command: watches `vault_root` in place of any vault watched before and sends the page
// "vault://changed" after changes, with {"vaultRoot": vault_root} and, when the watch knows
// them, "paths" (vault-relative paths of what changed); without "paths" the whole vault is to
// be listed again. "partial": true comes once when folders made later could not be watched.
// An empty root stops watching.
Result<VaultWatch> watch_vault_folder(AppHandle app, const std::string& vault_root);

}  // namespace qs
