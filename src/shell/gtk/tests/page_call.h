#pragma once
// What the desktop tests share: the host assembled as the program does, and a script run in
// its page, answered while their loop turns.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "lib/app_builder.h"
#include "shell/gtk/desktop_app.h"

namespace qs {

struct DesktopHost {
    AppBuilder builder;
    AppContext context;
    std::unique_ptr<GtkDesktopApp> app;
};

// Builds the host with the program's plugins and set-up and opens its windows; the page's load
// has begun but reports nothing before the loop turns.
Status open_desktop_host(DesktopHost& host);

struct ScriptResult {
    bool done = false;
    std::string json;   // what the script returned, as JSON ("undefined" for nothing)
    std::string error;  // set when the script threw
};

// The callback of webkit_web_view_call_async_javascript_function; `data` is a ScriptResult.
void on_script_done(GObject* source, GAsyncResult* result, gpointer data);

}  // namespace qs
