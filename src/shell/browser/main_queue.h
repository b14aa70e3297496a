#pragma once
// The loopback host's stand-in for an event loop: one thread that runs posted tasks one at a
// time in the order they were posted. Synchronous commands run here, so no two overlap.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qs::loopback {

class MainQueue {
public:
    MainQueue();
    ~MainQueue();
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    void post(std::function<void()> task);
    // Runs what was posted before the call, then ends the thread; later posts are dropped.
    void stop();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace qs::loopback
