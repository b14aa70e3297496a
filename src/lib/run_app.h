#pragma once
// The program's start: assembles the desktop shell, builds the application context on its own
// thread, opens window "main" and runs the event loop until the process ends.

namespace qs {

// Never returns: the process exits with 0 after the last window is destroyed and with 101
// when start-up fails.
[[noreturn]] void run_app();

}  // namespace qs
