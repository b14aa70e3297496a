#pragma once
// The set-up hook: runs once on the event-loop thread after window "main" exists and before the
// first command of the page is handled.
#include "lib/app_handle.h"

namespace qs {

// Applies the frame settings of window "main" again: decorations off, then the drop shadow on.
// Success without change when there is no such window; the first failing operation's error
// otherwise (the shadow is not touched when switching decorations off failed).
Status setup_main_window(const AppHandle& app);

}  // namespace qs
