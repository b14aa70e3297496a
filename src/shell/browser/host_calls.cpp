/*
 * Turns the router's callback into a blocking call: the reply fulfils a promise whose future the
 * calling thread waits on.
 */
#include "shell/browser/host_calls.h"

#include <atomic>
#include <future>
#include <memory>

#include "shell/calls/call_router.h"

namespace qs::loopback {

ReplyFn one_shot(ReplyFn reply) {
    // Shared by all copies of the returned function. The exchange is atomic, so of two threads
    // answering at once just one finds false and replies; for call_on_main a second set_value
    // would throw.
    auto spent = std::make_shared<std::atomic<bool>>(false);
    return [spent, reply = std::move(reply)](Reply r) {
        if (!spent->exchange(true)) reply(std::move(r));
    };
}

Reply call_on_main(MainQueue& queue, const AppContext& context, ShellPlugins& plugins, AppHandle app, std::string name,
                   Json args) {
    auto answer = std::make_shared<std::promise<Reply>>();
    std::future<Reply> future = answer->get_future();
    CommandRequest request;
    request.name = std::move(name);
    request.args = std::move(args);
    request.app = app;
    request.reply = one_shot([answer](Reply r) { answer->set_value(std::move(r)); });
    auto shared = std::make_shared<CommandRequest>(std::move(request));
    queue.post([&context, &plugins, shared] { route_call(context, plugins, std::move(*shared)); });
    return future.get();
}

}  // namespace qs::loopback
