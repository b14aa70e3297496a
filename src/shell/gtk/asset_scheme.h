#pragma once
// The program's own URL scheme: every request of the page is answered from the embedded assets.
#include <webkit2/webkit2.h>

#include "shell/app_context.h"

namespace qs {

// Registers the scheme on `web_context` as secure (so the page is a secure context with web
// storage, module workers and WebAssembly) and CORS-enabled. `context` must outlive the web
// context.
void register_asset_scheme(WebKitWebContext* web_context, const AppContext& context);

}  // namespace qs
