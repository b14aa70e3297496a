// Runs one script in the real page of window "main", inside the desktop host as the program
// builds it, and prints what the script returned as JSON. Browser tests use it to reach the
// WebKitGTK page (its worker, WebAssembly and page policy) the way they reach Chromium.
//
// usage: quillstack_page_script SCRIPT_FILE   (the file is the body of an async function)
// Exit code 0 with the JSON on stdout, 1 with the error on stderr.
#include <cstdio>
#include <string>

#include "lib/app_builder.h"
#include "lib/setup_main_window.h"
#include "shell/embedded_assets.h"
#include "shell/gtk/desktop_app.h"
#include "shell/gtk/platform_workarounds.h"

namespace {

constexpr gint64 kLimitSeconds = 120;

struct Outcome {
    bool done = false;
    bool ok = false;
    std::string text;
};

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<Outcome*>(data)->done = true;
}

void on_script_done(GObject* source, GAsyncResult* result, gpointer data) {
    auto* out = static_cast<Outcome*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) {
        char* json = jsc_value_to_json(value, 0);
        out->text = json ? json : "null";
        out->ok = true;
        g_free(json);
        g_object_unref(value);
    } else {
        out->text = error->message;
        g_error_free(error);
    }
    out->done = true;
}

bool spin_until(const bool& done) {
    gint64 deadline = g_get_monotonic_time() + kLimitSeconds * G_USEC_PER_SEC;
    while (!done) {
        if (g_get_monotonic_time() > deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCRIPT_FILE\n", argv[0]);
        return 2;
    }
    char* script = nullptr;
    if (!g_file_get_contents(argv[1], &script, nullptr, nullptr)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    qs::apply_webview_platform_workarounds();
    qs::AppBuilder builder;
    qs::register_shell_plugins(builder);
    builder.setup(qs::setup_main_window);
    qs::AppContext context = qs::build_app_context(qs::embedded_assets());
    qs::GtkDesktopApp app(builder, context);
    if (auto built = app.build(); !built.ok()) {
        std::fprintf(stderr, "%s\n", built.error().c_str());
        return 1;
    }
    if (auto opened = app.open_windows(); !opened.ok()) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 1;
    }
    // The view exists once the window is open; its load reports nothing before the loop turns.
    Outcome loaded;
    g_signal_connect(app.main_view(), "load-changed", G_CALLBACK(on_load_changed), &loaded);
    if (!spin_until(loaded.done)) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    Outcome ran;
    webkit_web_view_call_async_javascript_function(app.main_view(), script, -1, nullptr, nullptr, nullptr, nullptr,
                                                   on_script_done, &ran);
    g_free(script);
    if (!spin_until(ran.done)) {
        std::fprintf(stderr, "the script did not finish within %lld s\n", static_cast<long long>(kLimitSeconds));
        return 1;
    }
    std::fprintf(ran.ok ? stdout : stderr, "%s\n", ran.text.c_str());
    return ran.ok ? 0 : 1;
}
