#pragma once
// Runs fn(i) for every i in [0, n) on the machine's cores, in contiguous ranges; returns when
// every call has returned. Small counts run on the calling thread alone.
#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace qs {

template <class Fn>
void parallel_for(std::size_t n, Fn&& fn, std::size_t min_per_thread = 512) {
    unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    std::size_t threads = std::min<std::size_t>(hw, (n + min_per_thread - 1) / min_per_thread);
    if (threads <= 1) {
        for (std::size_t i = 0; i < n; ++i) fn(i);
        return;
    }
    std::size_t per = (n + threads - 1) / threads;
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        std::size_t begin = t * per, end = std::min(n, begin + per);
        if (begin >= end) break;
        pool.emplace_back([&fn, begin, end] {
            for (std::size_t i = begin; i < end; ++i) fn(i);
        });
    }
    for (std::size_t i = 0; i < std::min(n, per); ++i) fn(i);
    for (auto& t : pool) t.join();
}

}  // namespace qs
