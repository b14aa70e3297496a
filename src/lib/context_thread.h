#pragma once
// The one-shot thread on which start-up builds the application context: a stack far larger
// than the main thread's, a name that says what it is for, and the caller waiting for its end.
#include <cstddef>
#include <functional>
#include <string>

namespace qs {

inline constexpr std::size_t k_context_thread_stack_bytes = 8 * 1024 * 1024;
// Thread names are limited to 15 bytes on Linux.
inline constexpr const char* k_context_thread_name = "app-context-gen";

struct ThreadRun {
    enum class Outcome { finished, not_started, failed };
    Outcome outcome = Outcome::finished;
    std::string text;  // why it did not start, or the job's own failure text
};

// Runs `job` on a new thread with the given stack size and name and waits until the thread has
// ended. An exception thrown by the job is caught on the thread and reported as `failed`.
ThreadRun run_on_own_thread(const char* name, std::size_t stack_bytes, const std::function<void()>& job);

}  // namespace qs
