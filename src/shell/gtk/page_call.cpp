#include "shell/gtk/page_call.h"

namespace qs {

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
