#pragma once
// The loopback host in the benchmark's own process, with an empty asset set, and a keep-alive
// client posting calls exactly as the page does.
#include <httplib.h>

#include <optional>
#include <string>

#include "shell/browser/loopback_server.h"
#include "shell/permissions/permission_table.h"

namespace bench {

class InProcessHost {
public:
    InProcessHost() : m_server(context(), m_shell, m_queue, m_key) {
        if (auto port = m_server.bind(0)) {
            m_server.start();
            m_client.emplace("127.0.0.1", *port);
            m_client->set_keep_alive(true);
            m_client->set_tcp_nodelay(true);
            m_headers = {{"X-Quillstack-Key", m_key}, {"Host", "127.0.0.1:" + std::to_string(*port)}};
        }
    }
    ~InProcessHost() {
        if (m_client) {
            m_client->stop();
            m_server.stop();
        }
        m_queue.stop();
    }
    InProcessHost(const InProcessHost&) = delete;
    InProcessHost& operator=(const InProcessHost&) = delete;

    bool ok() const { return m_client.has_value(); }

    // Posts one call's JSON body; false when the host did not answer it with 200.
    bool post(const std::string& body) {
        auto res = m_client->Post("/__ipc/invoke", m_headers, body, "application/json");
        return res && res->status == 200;
    }

    // Posts one call whose body the provider writes in chunks, announcing no length; the
    // answer's status, or -1 when none came.
    int post_chunked(httplib::ContentProviderWithoutLength provider) {
        auto res = m_client->Post("/__ipc/invoke", m_headers, std::move(provider), "application/json");
        return res ? res->status : -1;
    }

private:
    static qs::AppContext& context() {
        static const qs::EmbeddedAssets no_assets{};
        static qs::AppContext made = [] {
            qs::AppContext c;
            c.config = qs::build_app_config();
            c.assets = &no_assets;
            return c;
        }();
        return made;
    }

    qs::loopback::LoopbackShell m_shell{{}, qs::main_window_permissions(), "0.1.6"};
    qs::loopback::MainQueue m_queue;
    const std::string m_key = std::string(64, 'a');
    qs::loopback::LoopbackServer m_server;
    std::optional<httplib::Client> m_client;
    httplib::Headers m_headers;
};

}  // namespace bench
