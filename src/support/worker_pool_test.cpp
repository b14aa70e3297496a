// The pool runs every part of a job exactly once before the job returns, job after job and from
// several callers at once; a thread that wakes late for a finished job must not touch the next.
#include "support/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qs {
namespace {

TEST(WorkerPool, EveryPartRunsOnceBeforeTheJobReturnsAcrossManyJobsAndCallers) {
    ASSERT_GE(worker_pool_width(), 1u);
    constexpr int kCallers = 4, kJobs = 400;
    std::atomic<int> faults{0};
    auto caller = [&](int seed) {
        for (int job = 0; job < kJobs; ++job) {
            // Sizes from one part (the caller alone) to many more parts than threads.
            const std::size_t parts = std::size_t(1 + (job * 7 + seed) % 37);
            std::vector<std::atomic<int>> runs(parts);
            run_on_worker_pool(parts, [&](std::size_t i) {
                if (i >= parts) faults++;
                else runs[i]++;
            });
            for (auto& r : runs)
                if (r.load() != 1) faults++;
        }
    };
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) callers.emplace_back(caller, c);
    for (auto& t : callers) t.join();
    EXPECT_EQ(faults.load(), 0);
    run_on_worker_pool(0, [&](std::size_t) { faults++; });
    EXPECT_EQ(faults.load(), 0);
}

}  // namespace
}  // namespace qs
