#include "lib/context_thread.h"

#include <pthread.h>

#include <cstring>
#include <exception>

#include "lib/startup_texts.h"

namespace qs {
namespace {

struct ThreadJob {
    const char* name;
    const std::function<void()>* job;
    ThreadRun result;
};

void* thread_main(void* arg) {
    auto* work = static_cast<ThreadJob*>(arg);
    // Naming from inside the thread cannot race the creator; a name that does not fit is only a
    // diagnostic loss.
    pthread_setname_np(pthread_self(), work->name);
    try {
        (*work->job)();
    } catch (const std::exception& e) {
        work->result = {ThreadRun::Outcome::failed, e.what()};
    } catch (...) {
        work->result = {ThreadRun::Outcome::failed, "unknown failure"};
    }
    return nullptr;
}

}  // namespace

ThreadRun run_on_own_thread(const char* name, std::size_t stack_bytes, const std::function<void()>& job) {
    ThreadJob work{name, &job, {}};
    pthread_attr_t attr;
    int err = pthread_attr_init(&attr);
    if (err == 0) err = pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t thread{};
    if (err == 0) err = pthread_create(&thread, &attr, thread_main, &work);
    pthread_attr_destroy(&attr);
    if (err != 0) return {ThreadRun::Outcome::not_started, thread_start_failure_text(err)};
    pthread_join(thread, nullptr);
    return work.result;
}

}  // namespace qs
