#pragma once
// How the loopback host runs one call of the page: on the main queue, as the desktop window
// runs it on its event loop, through the same router.
#include <string>

#include "lib/channel.h"
#include "shell/app_context.h"
#include "shell/browser/main_queue.h"
#include "shell/shell_plugins.h"

namespace qs::loopback {

// Posts the call to the main queue and blocks the calling thread (an HTTP worker, or the
// program's main thread for --invoke) until its one answer, which asynchronous commands give
// from their own threads.
Reply call_on_main(MainQueue& queue, const AppContext& context, ShellPlugins& plugins, AppHandle app, std::string name,
                   Json args);

// A reply function that passes on the first answer only; the router answers once, and this
// keeps a fault elsewhere from answering an HTTP request twice.
ReplyFn one_shot(ReplyFn reply);

}  // namespace qs::loopback
