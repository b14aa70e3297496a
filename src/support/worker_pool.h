#pragma once
// Threads kept between calls for work that is short but worth spreading over the cores (one
// search over an in-memory snapshot takes well under a millisecond): starting and joining
// threads for each call would cost about as much as the work itself.
//
// One job runs at a time; a caller that finds the pool busy waits its turn. A job's function
// must not itself run work on the pool.
#include <cstddef>
#include <functional>

namespace qs {

// Calls `part(i)` for every i in [0, parts), spread over the pool's threads and the calling
// thread; returns when every call has returned.
void run_on_worker_pool(std::size_t parts, const std::function<void(std::size_t)>& part);

// How many parts the pool can work on at once (its threads and the caller).
std::size_t worker_pool_width();

}  // namespace qs
