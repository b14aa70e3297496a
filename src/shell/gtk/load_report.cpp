/*
 * A handler connected to the view's load signal waits for the finished stage, reports it, then
 * disconnects itself.
 */
#include "shell/gtk/load_report.h"

#include <cstdio>
#include <cstring>

namespace qs {
namespace {

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    std::fprintf(stderr, "quillstack: page loaded %s\n", webkit_web_view_get_uri(view));
    std::fflush(stderr);
    // Matches function and data together, so this null must equal the data given at connect.
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
}

}  // namespace

void install_load_report(WebKitWebView* view) {
    const char* wanted = g_getenv("QS_REPORT_LOAD");
    // Only the exact text counts: "true" connects nothing.
    if (!wanted || std::strcmp(wanted, "1") != 0) return;
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace qs
