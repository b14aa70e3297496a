#pragma once
// The scripts the opener and dialog plugins put into the page at document start: links with
// target "_blank" (or Ctrl/Shift-clicked) go to the system's handler, and window.alert and a
// promise-returning window.confirm ask through the native message dialog.
#include <webkit2/webkit2.h>

namespace qs {

void install_page_scripts(WebKitUserContentManager* content_manager);

}  // namespace qs
