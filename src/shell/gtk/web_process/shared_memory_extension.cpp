// Loaded by WebKitGTK into each web process of the desktop window's web context (the program
// names this module's folder for that context only), before the page's first script. The
// window's pages come from the program's own scheme, and WebKit isolates a page by its COOP and
// COEP headers only for loads over its network process, so the page never becomes cross-origin
// isolated and its scripts get no SharedArrayBuffer: the embedding worker's runtime then runs the
// model on one thread. No setting of the web view or of the scheme's security policy turns it on
// for one scheme or one page, so the engine's option turns it on for this process. Its risk is
// that of a precise timer for every script of the process; this process only ever runs the
// program's own scripts (the navigation policy keeps other pages out of the window, and the
// content-security policy runs only the program's script files and hashed inline scripts), and
// what they fetch from elsewhere is data their host has offered them with CORS, never script.
#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
    jsc_options_set_boolean("useSharedArrayBuffer", TRUE);
}
