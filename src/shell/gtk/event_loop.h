#pragma once
// Work for GTK and WebKit objects must run on the thread that runs the event loop. GLib's own
// g_main_context_invoke runs a job on the calling thread whenever nobody holds the context at
// that moment, which a worker thread must never do with our objects; these helpers always queue
// from other threads.
#include <functional>

namespace qs {

// Marks the calling thread as the event-loop thread; called once, before the toolkit starts.
void adopt_event_loop_thread();

bool on_event_loop_thread();

// Runs `job` at once on the event-loop thread, otherwise queues it to the loop.
void run_on_event_loop(std::function<void()> job);

}  // namespace qs
