// Runs one script in the real page of window "main", inside the desktop host as the program
// builds it, and prints what the script returned as JSON. Browser tests use it to reach the
// WebKitGTK page (its worker, WebAssembly and page policy) the way they reach Chromium.
//
// usage: quillstack_page_script SCRIPT_FILE   (the file is the body of an async function)
// The script presses real keys with window.postMessage({ quillstackScriptKeys: 'Control+z' }, '*')
// or types with 'text:…' (see press_keys); the keys reach the focused view shortly after.
// Exit code 0 with the JSON on stdout, 1 with the error on stderr. The page's load and the
// script each have QS_PAGE_SCRIPT_SECONDS (240 unless set) to finish.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "lib/app_builder.h"
#include "lib/setup_main_window.h"
#include "shell/assets/embedded_assets.h"
#include "shell/gtk/desktop_app.h"
#include "shell/gtk/platform_workarounds.h"

namespace {

constexpr gint64 kDefaultLimitSeconds = 240;

gint64 limit_seconds() {
    static const gint64 limit = [] {
        const char* given = std::getenv("QS_PAGE_SCRIPT_SECONDS");
        char* end = nullptr;
        long long seconds = given ? std::strtoll(given, &end, 10) : 0;
        return given && end != given && *end == '\0' && seconds > 0 ? static_cast<gint64>(seconds)
                                                                    : kDefaultLimitSeconds;
    }();
    return limit;
}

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
    gint64 deadline = g_get_monotonic_time() + limit_seconds() * G_USEC_PER_SEC;
    while (!done) {
        if (g_get_monotonic_time() > deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
    return true;
}

// Keys for the script. Synthetic events made in the page are never trusted, so no editing
// command of the web view (typing, undo) answers them; the script asks for real key presses
// instead, through a message handler in a script world of its own: "Control+Shift+z" presses
// one key with modifiers, "text:some words" types the text. Needs xdotool and a window manager
// that gives the window the focus (with_xvfb.py --window-manager).
constexpr const char* k_keys_world = "quillstack-script-keys";
constexpr const char* k_keys_relay = R"JS(
  window.addEventListener('message', (event) => {
    if (event.source !== window || !event.data || typeof event.data.quillstackScriptKeys !== 'string') return;
    window.webkit.messageHandlers.keys.postMessage(event.data.quillstackScriptKeys);
  });
)JS";

// The keys go through the X server (XTEST), as a keyboard's would, to the focused window.
void press_keys(GtkWidget* view, const std::string& request) {
    gtk_widget_grab_focus(view);
    std::vector<std::string> argv{"xdotool"};
    if (request.rfind("text:", 0) == 0) {
        argv.insert(argv.end(), {"type", "--delay", "15", "--", request.substr(5)});
    } else {
        std::string chord = request;
        for (auto [from, to] :
             {std::pair{"Control+", "ctrl+"}, std::pair{"Shift+", "shift+"}, std::pair{"Alt+", "alt+"}}) {
            if (auto at = chord.find(from); at != std::string::npos) chord.replace(at, std::string(from).size(), to);
        }
        argv.insert(argv.end(), {"key", "--clearmodifiers", chord});
    }
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    GError* error = nullptr;
    gint status = 0;
    if (!g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, &status,
                      &error)) {
        std::fprintf(stderr, "xdotool did not run: %s\n", error->message);
        g_error_free(error);
    } else if (!g_spawn_check_wait_status(status, nullptr)) {
        std::fprintf(stderr, "xdotool failed for %s\n", request.c_str());
    }
}

void on_keys_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
    char* request = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    press_keys(GTK_WIDGET(view), request ? request : "");
    g_free(request);
}

void on_relay_ready(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) g_object_unref(value);
    if (error) {
        std::fprintf(stderr, "the key relay did not start: %s\n", error->message);
        g_error_free(error);
    }
    *static_cast<bool*>(data) = true;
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
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(app.main_view());
    webkit_user_content_manager_register_script_message_handler_in_world(manager, "keys", k_keys_world);
    g_signal_connect(manager, "script-message-received::keys", G_CALLBACK(on_keys_message), app.main_view());
    bool relay_ready = false;
    webkit_web_view_evaluate_javascript(app.main_view(), k_keys_relay, -1, k_keys_world, nullptr, nullptr,
                                        on_relay_ready, &relay_ready);
    if (!spin_until(relay_ready)) return 1;
    Outcome ran;
    webkit_web_view_call_async_javascript_function(app.main_view(), script, -1, nullptr, nullptr, nullptr, nullptr,
                                                   on_script_done, &ran);
    g_free(script);
    if (!spin_until(ran.done)) {
        std::fprintf(stderr, "the script did not finish within %lld s\n", static_cast<long long>(limit_seconds()));
        return 1;
    }
    std::fprintf(ran.ok ? stdout : stderr, "%s\n", ran.text.c_str());
    return ran.ok ? 0 : 1;
}
