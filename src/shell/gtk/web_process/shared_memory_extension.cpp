// Loaded by WebKitGTK into each web process of the desktop window, before the page's first
// script. The window's pages come from the program's own scheme, and WebKit isolates a page by
// its COOP and COEP headers only for loads over its network process, so the page never becomes
// cross-origin isolated and its scripts get no SharedArrayBuffer: the embedding worker's runtime
// then runs the model on one thread. The engine's option turns SharedArrayBuffer on for this
// process. Its risk is that of a precise timer in every page of the process; this process only
// ever shows the program's own pages (the navigation policy keeps everything else out of the
// window), which read nothing from elsewhere that its host has not offered them with CORS.
#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
    jsc_options_set_boolean("useSharedArrayBuffer", TRUE);
}
