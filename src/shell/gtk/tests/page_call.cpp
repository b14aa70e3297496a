#include "shell/gtk/tests/page_call.h"

#include "lib/setup_main_window.h"
#include "shell/assets/embedded_assets.h"
#include "shell/gtk/platform_workarounds.h"

namespace qs {

Status open_desktop_host(DesktopHost& host) {
    apply_webview_platform_workarounds();
    register_shell_plugins(host.builder);
    host.builder.setup(setup_main_window);
    host.context = build_app_context(embedded_assets());
    host.app = std::make_unique<GtkDesktopApp>(host.builder, host.context);
    QS_CHECK(host.app->build());
    return host.app->open_windows();
}

void on_script_done(GObject* source, GAsyncResult* result, gpointer data) {
    auto* out = static_cast<ScriptResult*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) {
        char* json = jsc_value_to_json(value, 0);
        out->json = json ? json : "undefined";
        g_free(json);
        g_object_unref(value);
    } else {
        out->error = error->message;
        g_error_free(error);
    }
    out->done = true;
}

}  // namespace qs
