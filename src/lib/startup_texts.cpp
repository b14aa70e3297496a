#include "lib/startup_texts.h"

#include <cstring>

namespace qs {

std::string thread_start_failure_text(int err) {
    return "unable to create thread with 8MiB stack: " + std::string(std::strerror(err)) + " (os error " +
           std::to_string(err) + ")";
}

std::string build_failure_text(std::string_view shell_error) {
    return "error while running the Quillstack application: " + std::string(shell_error);
}

std::string display_failure_text(const char* x11_display, const char* wayland_display) {
    bool x11 = x11_display && *x11_display, wayland = wayland_display && *wayland_display;
    if (x11 && wayland)
        return std::string("cannot open display ") + x11_display + " (DISPLAY) or Wayland display " + wayland_display +
               " (WAYLAND_DISPLAY)";
    if (x11) return std::string("cannot open display ") + x11_display + " (DISPLAY)";
    if (wayland) return std::string("cannot open Wayland display ") + wayland_display + " (WAYLAND_DISPLAY)";
    return "cannot open display: no DISPLAY or WAYLAND_DISPLAY is set";
}

std::string setup_failure_text(std::string_view error) { return "Failed to setup app: " + std::string(error); }

}  // namespace qs
