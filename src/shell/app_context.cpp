/*
 * Gathers the build's configuration, the icon and the permission table into one value; the asset
 * set is only pointed to and must outlive it.
 */
#include "shell/app_context.h"

namespace qs {

AppContext generate_app_context(const EmbeddedAssets& assets) {
    AppContext context;
    context.config = build_app_config();
    context.assets = &assets;
    context.default_window_icon = default_window_icon_rgba();
    context.permissions = &main_window_permissions();
    return context;
}

AppContext build_app_context(const EmbeddedAssets& assets) { return generate_app_context(assets); }

}  // namespace qs
