#pragma once
// A script run in the page by the desktop tests, answered while their loop turns.
#include <webkit2/webkit2.h>

#include <string>

namespace qs {

struct ScriptResult {
    bool done = false;
    std::string json;   // what the script returned, as JSON ("undefined" for nothing)
    std::string error;  // set when the script threw
};

// The callback of webkit_web_view_call_async_javascript_function; `data` is a ScriptResult.
void on_script_done(GObject* source, GAsyncResult* result, gpointer data);

}  // namespace qs
