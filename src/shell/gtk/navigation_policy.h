#pragma once
// Keeps window "main" on our own pages: a navigation elsewhere is not followed, and web, mail and
// telephone addresses the user asked for open with the system's handler instead.
#include <webkit2/webkit2.h>

namespace qs {

void install_navigation_policy(WebKitWebView* view);

// Cancels every download the web views of the context start.
void refuse_downloads(WebKitWebContext* context);

// Hands `uri` to the system's default handler for its scheme; no shell is involved.
void open_with_system(const char* uri);

}  // namespace qs
