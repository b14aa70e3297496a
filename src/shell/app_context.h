#pragma once
// The read-only value a host is built from, created once per process on its own thread.
#include <cstdint>
#include <span>

#include "lib/app_config.h"
#include "shell/assets/embedded_assets.h"
#include "shell/permissions/permission_table.h"

namespace qs {

struct AppContext {
    AppConfig config;
    const EmbeddedAssets* assets = nullptr;
    std::span<const std::uint8_t> default_window_icon;  // 32x32 RGBA
    const PermissionTable* permissions = nullptr;       // the window "main"
};

AppContext generate_app_context(const EmbeddedAssets& assets);
AppContext build_app_context(const EmbeddedAssets& assets);

}  // namespace qs
