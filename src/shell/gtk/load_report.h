#pragma once
// For measuring start-up: with QS_REPORT_LOAD=1 the first finished page load writes one line to
// standard error. Without the variable nothing is written.
#include <webkit2/webkit2.h>

namespace qs {

void install_load_report(WebKitWebView* view);

}  // namespace qs
