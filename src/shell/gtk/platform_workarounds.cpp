#include "shell/gtk/platform_workarounds.h"

#include <cstdlib>

namespace qs {

void apply_webview_platform_workarounds() {
    // WebKitGTK 2.4x-2.50 picks its DMA-BUF renderer even on X servers that cannot share GPU
    // buffers (Xvfb, remote and virtual displays): the web process then costs about 75 MB more
    // and may present nothing. The shared-memory path renders the same page everywhere. A value
    // the user set wins. This can go once WebKitGTK chooses its renderer from what the display
    // supports.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

}  // namespace qs
