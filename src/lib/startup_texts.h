#pragma once
// The texts start-up writes to standard error before it ends the process with exit code 101.
#include <string>
#include <string_view>

namespace qs {

inline constexpr int k_exit_startup_failure = 101;

// The context thread could not be started; `err` is the errno-style code of the failure.
std::string thread_start_failure_text(int err);

// Printed after the context thread's own failure text.
inline constexpr std::string_view k_context_failed_line =
    "the generated application context failed during its creation";

// The application could not be built: event loop, a built-in part of the shell or a plugin.
std::string build_failure_text(std::string_view shell_error);

// Why the desktop window could not start on a display: names the display (or displays) the
// environment pointed at, as DISPLAY and WAYLAND_DISPLAY hold them; null or empty is unset.
std::string display_failure_text(const char* x11_display, const char* wayland_display);

// Creating window "main" or the set-up hook failed.
std::string setup_failure_text(std::string_view error);

}  // namespace qs
