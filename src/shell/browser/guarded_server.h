#pragma once
// The HTTP server of the loopback host with bounds on what one connection may cost: a request
// head of limited size that must arrive in limited time, a body of limited size, and a thread
// of its own for every connection, so that slow or held connections (trickling heads, open event
// streams) never keep a call from being served.
#include <httplib.h>

#include <chrono>
#include <cstddef>

#include "shell/browser/invoke_request.h"

namespace qs::loopback {

struct ConnectionLimits {
    // The request line and every header together.
    std::size_t head_bytes = 64 * 1024;
    // What the largest command carries (invoke_request.h); a body past it is answered with
    // call_too_large_json().
    std::size_t body_bytes = kCallBodyBytes;
    // From the moment a request begins to arrive until its head is complete.
    std::chrono::milliseconds head_time{10000};
    // Connections served at once; one more waits until another ends.
    std::size_t connections = 512;
};

class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(ConnectionLimits limits = {});

    const ConnectionLimits& limits() const { return m_limits; }

    // The library listens with a queue of five connections; many opened at once would wait for
    // the system to retry them. Called once bound.
    void widen_accept_queue();

    // Ends the connection of the request being handled on this thread once its reply is out;
    // for a reply sent before the request's body was read.
    static void close_after_reply();

private:
    bool process_and_close_socket(socket_t sock) override;

    ConnectionLimits m_limits;
};

}  // namespace qs::loopback
