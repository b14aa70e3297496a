#pragma once
// Environment the web view needs on this platform before the toolkit starts.

namespace qs {

void apply_webview_platform_workarounds();

}  // namespace qs
