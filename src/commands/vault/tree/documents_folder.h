#pragma once
// The user's Documents folder on a Linux desktop.
#include <filesystem>
#include <optional>

namespace qs {

// XDG_DOCUMENTS_DIR from "$XDG_CONFIG_HOME/user-dirs.dirs" (default ~/.config), else
// "$HOME/Documents"; no value when there is no home folder to start from.
std::optional<std::filesystem::path> documents_folder();

}  // namespace qs
