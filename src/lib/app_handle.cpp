#include "lib/app_handle.h"

#include <cstdlib>

#include "lib/app_config.h"

namespace qs {

Result<std::filesystem::path> AppHandle::app_data_dir() const {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && xdg[0] == '/') return std::filesystem::path(xdg) / app_identifier();
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return fail("HOME is not set to an absolute path");
    return std::filesystem::path(home) / ".local" / "share" / app_identifier();
}

}  // namespace qs
