/*
 * Runs queued tasks on one worker thread. A posted task is pushed under the mutex and wakes the
 * thread, which takes it out under the lock and runs it with the lock released, so a task may
 * itself post.
 */
#include "shell/browser/main_queue.h"

namespace qs::loopback {

// m_thread is declared last, so the mutex, condition and deque exist before run() starts using
// them.
MainQueue::MainQueue() : m_thread([this] { run(); }) {}

MainQueue::~MainQueue() { stop(); }

void MainQueue::post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void MainQueue::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // A thread cannot join itself, so a stop called from a task only sets the flag.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

void MainQueue::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
            // Reached with an empty deque only when stopping; until then the tasks still queued
            // are run.
            if (m_tasks.empty()) return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

}  // namespace qs::loopback
