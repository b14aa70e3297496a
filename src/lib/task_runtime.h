#pragma once
// The shared runtime of the asynchronous commands: a pool of task threads, created on first
// use and kept until the process ends, and blocking jobs that tasks wait for.
#include <exception>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "support/result.h"

namespace qs {

void spawn_task(std::function<void()> task);

// Runs one blocking job on a thread of its own and waits for it. A job that throws is reported
// as a failure whose message is `lead_in` followed by the exception's text.
template <class T>
Result<T> run_blocking(std::function<Result<T>()> job, const std::string& lead_in) {
    std::packaged_task<Result<T>()> packaged(std::move(job));
    auto future = packaged.get_future();
    std::thread(std::move(packaged)).detach();
    try {
        return future.get();
    } catch (const std::exception& e) {
        return fail(lead_in + e.what());
    } catch (...) {
        return fail(lead_in + "unknown failure");
    }
}

}  // namespace qs
