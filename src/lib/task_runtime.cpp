#include "lib/task_runtime.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace qs {
namespace {

class TaskPool {
public:
    explicit TaskPool(unsigned workers) {
        for (unsigned i = 0; i < workers; ++i) {
            std::thread([this] { run(); }).detach();
        }
    }

    void push(std::function<void()> task) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(task));
        }
        m_ready.notify_one();
    }

private:
    void run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_queue.empty(); });
                task = std::move(m_queue.front());
                m_queue.pop_front();
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_queue;
};

TaskPool& pool() {
    // Tasks may outlive main's return; the pool is never destroyed.
    static TaskPool* instance = new TaskPool(std::max(2u, std::thread::hardware_concurrency()));
    return *instance;
}

}  // namespace

void spawn_task(std::function<void()> task) { pool().push(std::move(task)); }

}  // namespace qs
