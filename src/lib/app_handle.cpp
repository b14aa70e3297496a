/*
 * Works out the per-user data and cache folders from the environment; both methods share one
 * lookup and differ only in variable and fallback.
 */
#include "lib/app_handle.h"

#include <cstdlib>

#include "lib/app_config.h"

namespace qs {

namespace {

// $<variable>/<identifier> when the variable holds an absolute path, else $HOME/<fallback>/<identifier>.
Result<std::filesystem::path> user_folder(const char* variable, const char* fallback) {
    const char* xdg = std::getenv(variable);
    if (xdg && *xdg && xdg[0] == '/') return std::filesystem::path(xdg) / app_identifier();
    const char* home = std::getenv("HOME");
    // An empty HOME fails too, since its first character is the terminator and not a slash.
    if (!home || home[0] != '/') return fail("HOME is not set to an absolute path");
    return std::filesystem::path(home) / fallback / app_identifier();
}

}  // namespace

Result<std::filesystem::path> AppHandle::app_data_dir() const { return user_folder("XDG_DATA_HOME", ".local/share"); }

Result<std::filesystem::path> AppHandle::app_cache_dir() const { return user_folder("XDG_CACHE_HOME", ".cache"); }

}  // namespace qs
