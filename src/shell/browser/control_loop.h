#pragma once
// What the loopback host's main thread does while the server runs: wait for SIGINT or SIGTERM
// and, when asked, take events to emit from standard input, so a test can drive the page's
// `listen` handlers. Each input line "emit EVENT JSON" is answered on standard output with
// "emitted EVENT N", N being the number of pages it reached, or "refused <reason>".
#include <string>
#include <string_view>

#include "shell/browser/event_stream.h"

namespace qs::loopback {

// Blocks SIGINT and SIGTERM in the calling thread and every thread it starts afterwards, so
// that only the control loop receives them.
void block_stop_signals();

// Returns when a stop signal arrives. Standard input is read only when `read_stdin`; its end
// leaves the loop waiting for the signal.
void run_control_loop(EventStream& events, bool read_stdin);

// One control line, answered with the text to print (without the line break).
std::string handle_control_line(EventStream& events, std::string_view line);

}  // namespace qs::loopback
