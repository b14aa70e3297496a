#include "shell/browser/loopback_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "shell/assets/asset_server.h"
#include "shell/browser/host_calls.h"
#include "shell/browser/host_key.h"
#include "shell/browser/invoke_request.h"
#include "shell/browser/request_checks.h"

namespace qs::loopback {
namespace {

// How long an event stream waits before sending a comment line; a closed page shows up as a
// failed write then, which frees its thread.
constexpr std::chrono::seconds kStreamPing{15};

std::optional<std::string_view> header(const httplib::Request& req, const char* name) {
    if (!req.has_header(name)) return std::nullopt;
    auto it = req.headers.find(name);
    return std::string_view(it->second);
}

void refuse(httplib::Response& res, int status, std::string_view text) {
    res.status = status;
    res.set_content(std::string(text), "text/plain");
}

// The page's door reads every answer of the call endpoint as JSON, so a refused key reaches
// its caller as a message text, as a failed command would. This happens to a page reloaded
// after the host restarted on the same port, still holding the earlier run's key.
void refuse_key(httplib::Response& res) {
    Reply refusal = error_reply(
        "This page does not hold the key of the running Quillstack host. Open the address the host printed.");
    res.status = 403;
    res.set_content(refusal.json, "application/json");
}

void answer_call(httplib::Response& res, int status, const Reply& reply) {
    res.status = status;
    res.set_header("X-Reply-Status", reply.ok ? "ok" : "error");
    res.set_header("Cache-Control", "no-store");
    res.set_content(reply.json, "application/json");
}

}  // namespace

LoopbackServer::LoopbackServer(const AppContext& context, LoopbackShell& shell, MainQueue& queue, std::string key,
                               ConnectionLimits limits)
    : m_context(context),
      m_shell(shell),
      m_queue(queue),
      m_key(std::move(key)),
      m_server(std::make_unique<GuardedServer>(limits)) {
    m_server->set_keep_alive_timeout(2);
    // A reply's head and body go out in separate writes; without this the second waits for
    // the client's delayed acknowledgement.
    m_server->set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, which lets a second process of the user
    // bind the same port and take a share of the page's connections, key and all.
    m_server->set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    add_routes();
}

LoopbackServer::~LoopbackServer() { stop(); }

std::optional<std::uint16_t> LoopbackServer::bind(std::uint16_t port) {
    int bound =
        port == 0 ? m_server->bind_to_any_port("127.0.0.1") : (m_server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) return std::nullopt;
    m_server->widen_accept_queue();
    m_port = static_cast<std::uint16_t>(bound);
    return m_port;
}

void LoopbackServer::start() {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([this, ended] {
        m_server->listen_after_bind();
        ended->store(true);
    });
    // The library's stop does nothing until its accept loop runs, so a stop right after the
    // start would leave the loop running for good; and the address is printed only once calls
    // are taken.
    while (!m_server->is_running() && !ended->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::stop() {
    // Streams are ended first and given a moment to send their last chunk, so a page sees its
    // event stream finish instead of a connection cut in the middle.
    m_shell.events().close();
    m_shell.events().wait_drained(std::chrono::seconds(2));
    // A call waiting for a person's answer holds a server thread, which the stop waits for.
    m_shell.close_page_dialogs();
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

std::string LoopbackServer::page_address() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/#key=" + m_key;
}

// Host, Origin and key are checked from the head, before a byte of the body is read, and so
// is the body's announced size; the connection of a refused request ends with the reply.
bool LoopbackServer::refused_early(const httplib::Request& req, httplib::Response& res) const {
    bool refused = true;
    if (!request_allowed(RequestFacts{header(req, "Host"), header(req, "Origin")}, m_port)) {
        refuse(res, 403, "Forbidden");
    } else if (req.method != "POST") {
        // Nothing but a call has a body to send.
        refused = req.has_header("Transfer-Encoding") || req.get_header_value<std::uint64_t>("Content-Length") > 0;
        if (refused) refuse(res, 400, "Bad Request");
    } else if (req.path != "/__ipc/invoke") {
        refuse(res, 405, "Method Not Allowed");
    } else if (auto key = header(req, "X-Quillstack-Key"); !key || !key_matches(*key, m_key)) {
        refuse_key(res);
    } else if (req.get_header_value<std::uint64_t>("Content-Length") > m_server->limits().body_bytes) {
        res.status = 413;
        res.set_content(call_too_large_json(), "application/json");
    } else {
        refused = false;
    }
    if (refused) {
        res.set_header("Connection", "close");
        GuardedServer::close_after_reply();
    }
    return refused;
}

void LoopbackServer::add_routes() {
    m_server->set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
        return refused_early(req, res) ? res.status : 100;
    });
    m_server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (refused_early(req, res)) return httplib::Server::HandlerResponse::Handled;
        // The page's files go out uncompressed, as the desktop window gets them; the library
        // would otherwise compress every text response anew on each request. The request is
        // the server's own mutable object, handed here as const only.
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // The body is taken as it arrives rather than gathered by the library, which would grow one
    // text by copying it over and over and keep it until the answer is out.
    m_server->Post("/__ipc/invoke", [this](const httplib::Request& req, httplib::Response& res,
                                           const httplib::ContentReader& read) {
        // A body of announced length gets that much room, one sent in chunks the most it may hold.
        std::size_t room = m_server->limits().body_bytes;
        if (req.has_header("Content-Length"))
            room = std::min<std::uint64_t>(req.get_header_value<std::uint64_t>("Content-Length"), room);
        CallBody body(room);
        bool fits = true;
        bool whole = read([&](const char* data, std::size_t length) { return fits = body.append(data, length); });
        if (!fits) {
            res.set_header("Connection", "close");
            GuardedServer::close_after_reply();
            res.status = 413;
            return res.set_content(call_too_large_json(), "application/json");
        }
        auto call = whole ? body.take_call() : Result<InvokeCall>(fail("The call's body did not arrive whole."));
        if (!call.ok()) return answer_call(res, 400, error_reply(call.error()));
        // The host's own calls answer here, off the main queue: an answer to a dialog must get
        // through while the call that asked it still waits there.
        if (auto own = m_shell.host_call(call->name, call->args)) return answer_call(res, 200, *own);
        Reply reply = call_on_main(m_queue, m_context, m_shell.plugins(), AppHandle{&m_shell}, std::move(call->name),
                                   std::move(call->args));
        answer_call(res, 200, reply);
    });

    m_server->Get("/__ipc/events", [this](const httplib::Request& req, httplib::Response& res) {
        auto key = header(req, "X-Quillstack-Key");
        if (!key || !key_matches(*key, m_key)) return refuse(res, 403, "Forbidden");
        auto subscriber = m_shell.events().subscribe();
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider(
            "text/event-stream",
            [subscriber, opened = false](std::size_t, httplib::DataSink& sink) mutable {
                // A first line right away lets the page see the stream open.
                if (!opened) {
                    opened = true;
                    static const std::string hello = ": open\n\n";
                    return sink.write(hello.data(), hello.size());
                }
                std::string frame;
                switch (subscriber->next(kStreamPing, frame)) {
                    case EventSubscriber::Wait::Frame: return sink.write(frame.data(), frame.size());
                    case EventSubscriber::Wait::Idle: {
                        static const std::string ping = ": ping\n\n";
                        return sink.write(ping.data(), ping.size());
                    }
                    case EventSubscriber::Wait::Closed: sink.done(); return true;
                }
                return false;
            },
            [this, subscriber](bool) { m_shell.events().unsubscribe(subscriber); });
    });

    m_server->Get("/__ipc/.*", [](const httplib::Request&, httplib::Response& res) { refuse(res, 404, "Not Found"); });
    m_server->Post(".*",
                   [](const httplib::Request&, httplib::Response& res) { refuse(res, 405, "Method Not Allowed"); });

    m_server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        // The asset server decodes the path itself, so it gets the path as sent, not the
        // library's decoded copy.
        std::string_view target = req.target;
        target = target.substr(0, target.find('?'));
        ServedAsset asset = serve_asset(*m_context.assets, m_context.config.csp, target);
        if (asset.csp) res.set_header("Content-Security-Policy", *asset.csp);
        for (auto [name, value] : k_isolation_headers) res.set_header(std::string(name), std::string(value));
        res.set_content(std::move(asset.body), asset.mime);
    });
}

}  // namespace qs::loopback
