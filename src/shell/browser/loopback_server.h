#pragma once
// The HTTP face of the loopback host: the page's files, the call endpoint and the event stream,
// on 127.0.0.1 only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "shell/app_context.h"
#include "shell/browser/guarded_server.h"
#include "shell/browser/loopback_shell.h"
#include "shell/browser/main_queue.h"

namespace qs::loopback {

class LoopbackServer {
public:
    LoopbackServer(const AppContext& context, LoopbackShell& shell, MainQueue& queue, std::string key,
                   ConnectionLimits limits = {});
    ~LoopbackServer();

    // Binds 127.0.0.1 on the port, or on a free one when it is 0. The port bound, or no value.
    std::optional<std::uint16_t> bind(std::uint16_t port);
    // Serves on a thread of its own until stop(); returns once requests are taken.
    void start();
    // Ends the event streams first, so their connections let go of the server's threads.
    void stop();

    std::string page_address() const;

private:
    void add_routes();
    // The answer to a request that must not be read further, from its head alone.
    bool refused_early(const httplib::Request& req, httplib::Response& res) const;

    const AppContext& m_context;
    LoopbackShell& m_shell;
    MainQueue& m_queue;
    std::string m_key;
    std::uint16_t m_port = 0;
    std::unique_ptr<GuardedServer> m_server;
    std::thread m_thread;
};

}  // namespace qs::loopback
