#include "shell/gtk/event_loop.h"

#include <glib.h>

#include <atomic>
#include <memory>

namespace qs {
namespace {

std::atomic<GThread*> g_loop_thread{nullptr};

gboolean run_queued(gpointer data) {
    std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
    (*job)();
    return G_SOURCE_REMOVE;
}

}  // namespace

void adopt_event_loop_thread() { g_loop_thread = g_thread_self(); }

bool on_event_loop_thread() { return g_loop_thread.load() == g_thread_self(); }

void run_on_event_loop(std::function<void()> job) {
    if (on_event_loop_thread()) {
        job();
        return;
    }
    g_idle_add_full(G_PRIORITY_DEFAULT, run_queued, new std::function<void()>(std::move(job)), nullptr);
}

}  // namespace qs
