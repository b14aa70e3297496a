#pragma once
// The main window's place, size and maximised state across runs (shell/window_placement.h):
// put back before the window is first shown, and kept while it runs and when it closes.
#include <gtk/gtk.h>

#include <filesystem>

namespace qs {

// Call before the window is shown: places it as `file` says, fitted to the monitors present,
// and from then on writes its placement to `file` shortly after each change and when it goes.
void remember_window_placement(GtkWindow* window, const std::filesystem::path& file);

}  // namespace qs
