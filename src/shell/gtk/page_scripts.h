#pragma once
// The scripts the opener and dialog plugins put into the page at document start: links with
// target "_blank" (or Ctrl/Shift-clicked) go to the system's handler, and window.alert and a
// promise-returning window.confirm ask through the native message dialog.
#include <webkit2/webkit2.h>

namespace qs {

// The script world that alone holds the command bridge's message handler.
inline constexpr const char* k_bridge_world = "quillstack-bridge";

// Also puts the page's side of the bridge into the top document of our own pages.
void install_page_scripts(WebKitUserContentManager* content_manager);

}  // namespace qs
