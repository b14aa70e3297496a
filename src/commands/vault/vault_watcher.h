#pragma once
// Tells the page when the open vault's folders or notes change on disk, so that the tree and
// the search follow another program's changes without a click. One vault is watched at a time.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "lib/app_handle.h"
#include "support/result.h"

namespace qs {

// Watches a folder tree with inotify and calls `changed` on its own thread once a burst of
// changes has been quiet for `quiet` (or has gone on for ten times that). Only changes that a
// listing can show count: folders, ".md" files, and the folder itself going away. Folders named
// ".corvan", where the index lives, are never watched: the program's own index writes would
// otherwise answer every listing with another.
class FolderWatcher {
public:
    FolderWatcher(const std::filesystem::path& root, std::chrono::milliseconds quiet, std::function<void()> changed);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // False when inotify could not be set up; then nothing is ever reported.
    bool running() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The command: watches `vault_root` in place of any vault watched before and sends the page
// "vault://changed" with {"vaultRoot": vault_root} after changes; an empty root stops watching.
Result<Unit> watch_vault_folder(AppHandle app, const std::string& vault_root);

}  // namespace qs
