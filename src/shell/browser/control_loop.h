#pragma once
// What the loopback host's main thread does while the server runs: wait for SIGINT or SIGTERM
// and, when asked, take control lines from standard input, so a test can drive the page's
// `listen` handlers and the stand-in window. Each line is answered on standard output:
//   emit EVENT JSON  -> "emitted EVENT N", N being the number of pages it reached
//   drag JSON        -> "dragged PHASE": files dragged onto the window (see parse_drag_event)
//   close            -> "close held" when the page holds the request back, else "close destroyed"
//   dialogs JSON     -> "dialogs added N": more dialog answers, after those still waiting (the
//                       form of --dialog-script)
//   scale N          -> "scaled N": the window's scale factor, which drops are reported in
//   state            -> "state JSON": the window, the opened addresses and the dialog script
// or "refused <reason>".
#include <string>
#include <string_view>

#include "shell/browser/event_stream.h"
#include "shell/browser/loopback_shell.h"

namespace qs::loopback {

// Blocks SIGINT and SIGTERM in the calling thread and every thread it starts afterwards, so
// that only the control loop receives them.
void block_stop_signals();

// Returns when a stop signal arrives. Standard input is read only when `read_stdin`; its end
// leaves the loop waiting for the signal.
void run_control_loop(LoopbackShell& shell, bool read_stdin);

// One control line, answered with the text to print (without the line break).
std::string handle_control_line(LoopbackShell& shell, std::string_view line);
// The same for the "emit" lines alone.
std::string handle_control_line(EventStream& events, std::string_view line);

}  // namespace qs::loopback
