#include "support/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qs {
namespace {

class WorkerPool {
public:
    WorkerPool() {
        unsigned hw = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned t = 1; t < hw; ++t) m_threads.emplace_back([this] { serve(); });
    }
    std::size_t width() const { return m_threads.size() + 1; }

    void run(std::size_t parts, const std::function<void(std::size_t)>& part) {
        if (parts == 0) return;
        if (parts == 1 || m_threads.empty()) {
            for (std::size_t i = 0; i < parts; ++i) part(i);
            return;
        }
        std::lock_guard turn(m_turn);
        auto job = std::make_shared<Job>(part, parts);
        {
            std::lock_guard lock(m_mutex);
            m_job = job;
            ++m_generation;
        }
        m_wake.notify_all();
        work_through(*job);
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [&] { return job->unfinished == 0; });
        m_job.reset();
    }

private:
    // Each job has its own counter, so a thread that wakes late for a job already finished finds
    // nothing left to take instead of taking parts of the next one.
    struct Job {
        Job(const std::function<void(std::size_t)>& p, std::size_t n) : part(p), parts(n), unfinished(n) {}
        const std::function<void(std::size_t)>& part;
        const std::size_t parts;
        std::atomic<std::size_t> next{0};
        std::size_t unfinished;  // guarded by m_mutex
    };

    // Takes parts until none is left; the last one to finish a part tells the caller.
    void work_through(Job& job) {
        std::size_t done = 0;
        for (std::size_t i; (i = job.next.fetch_add(1)) < job.parts;) {
            job.part(i);
            ++done;
        }
        if (done == 0) return;
        std::lock_guard lock(m_mutex);
        job.unfinished -= done;
        if (job.unfinished == 0) m_finished.notify_all();
    }

    void serve() {
        std::uint64_t seen = 0;
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_generation != seen; });
                seen = m_generation;
                job = m_job;
            }
            if (job) work_through(*job);
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_turn;  // one job at a time
    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    std::shared_ptr<Job> m_job;
    std::uint64_t m_generation = 0;
};

// Never destroyed: a static destructor would join threads while other static objects that
// running work may use are already gone.
WorkerPool& pool() {
    static WorkerPool* instance = new WorkerPool;
    return *instance;
}

}  // namespace

void run_on_worker_pool(std::size_t parts, const std::function<void(std::size_t)>& part) { pool().run(parts, part); }

std::size_t worker_pool_width() { return pool().width(); }

}  // namespace qs
