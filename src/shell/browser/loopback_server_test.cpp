// The loopback host's HTTP face in this process, with an empty asset set: who may call, what
// a call's answer looks like, and events reaching a connected stream until the host stops.
#include "shell/browser/loopback_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <future>

namespace qs::loopback {
namespace {

class LoopbackServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context.config = build_app_config();
        m_context.assets = &m_assets;
        auto port = m_server.bind(0);
        ASSERT_TRUE(port);
        m_port = *port;
        m_server.start();
    }

    void TearDown() override { m_server.stop(); }

    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }

    httplib::Result post_call(const std::string& body, httplib::Headers headers) {
        httplib::Client client("127.0.0.1", m_port);
        headers.emplace("Host", host());
        return client.Post("/__ipc/invoke", headers, body, "application/json");
    }

    const std::string m_key = std::string(63, '7') + "e";
    EmbeddedAssets m_assets{};
    AppContext m_context;
    LoopbackShell m_shell{{}, main_window_permissions(), "0.1.6"};
    MainQueue m_queue;
    LoopbackServer m_server{m_context, m_shell, m_queue, m_key};
    std::uint16_t m_port = 0;
};

TEST_F(LoopbackServerTest, OnlyTheKeyedSameOriginCallReachesTheChannel) {
    const std::string call = R"({"cmd":"list_vault_entries","args":{}})";
    const std::string own_origin = "http://" + host();
    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"keyed", {{"X-Quillstack-Key", m_key}}, 200},
        {"keyed, own origin", {{"X-Quillstack-Key", m_key}, {"Origin", own_origin}}, 200},
        {"no key", {}, 403},
        {"key of another run", {{"X-Quillstack-Key", std::string(64, '7')}}, 403},
        {"foreign origin", {{"X-Quillstack-Key", m_key}, {"Origin", "http://evil.example"}}, 403},
    };
    for (auto& c : cases) {
        auto res = post_call(call, c.headers);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
        if (c.status != 200) {
            EXPECT_FALSE(res->has_header("X-Reply-Status")) << c.what;
            continue;
        }
        EXPECT_EQ(res->get_header_value("X-Reply-Status"), "error") << c.what;
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json") << c.what;
        EXPECT_EQ(res->body,
                  "\"invalid args `vaultRoot` for command `list_vault_entries`: command list_vault_entries missing "
                  "required key vaultRoot\"")
            << c.what;
    }
}

TEST_F(LoopbackServerTest, AHostHeaderOfAnotherNameIsRefusedEverywhere) {
    httplib::Client client("127.0.0.1", m_port);
    for (const char* path : {"/", "/index.html", "/__ipc/events"}) {
        auto res = client.Get(path, httplib::Headers{{"Host", "evil.example:" + std::to_string(m_port)}});
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 403) << path;
    }
}

TEST_F(LoopbackServerTest, EveryFileOfThePageIsServedCrossOriginIsolated) {
    httplib::Client client("127.0.0.1", m_port);
    for (const char* path : {"/", "/index.html", "/assets/embedding.worker.js", "/assets/ort.wasm"}) {
        auto res = client.Get(path, httplib::Headers{{"Host", host()}});
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_EQ(res->get_header_value("Cross-Origin-Opener-Policy"), "same-origin") << path;
        EXPECT_EQ(res->get_header_value("Cross-Origin-Embedder-Policy"), "require-corp") << path;
        EXPECT_EQ(res->get_header_value("Cross-Origin-Resource-Policy"), "same-origin") << path;
    }
}

TEST_F(LoopbackServerTest, EventsReachTheStreamUntilTheHostStops) {
    std::promise<void> first_frame;
    std::string received;
    auto reader = std::async(std::launch::async, [&] {
        httplib::Client client("127.0.0.1", m_port);
        bool signalled = false;
        return client.Get("/__ipc/events", httplib::Headers{{"Host", host()}, {"X-Quillstack-Key", m_key}},
                          [&](const char* data, std::size_t size) {
                              received.append(data, size);
                              if (!signalled && received.find("data: ") != std::string::npos) {
                                  signalled = true;
                                  first_frame.set_value();
                              }
                              return true;
                          });
    });
    // Emit until the stream has connected and carried one event; events before it are lost.
    auto arrived = first_frame.get_future();
    int tries = 0;
    for (; tries < 500 && arrived.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready; ++tries)
        m_shell.emit("vault-changed", Json::parse(R"({"path":"a.md"})"));
    m_server.stop();
    ASSERT_LT(tries, 500) << "no event reached the stream";
    auto res = reader.get();
    ASSERT_TRUE(res) << "the stream ends cleanly when the host stops";
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/event-stream");
    EXPECT_TRUE(received.starts_with(": open\n\n")) << received;
    auto at = received.find("data: ");
    EXPECT_NE(received.find("{\"event\":\"vault-changed\",\"id\":", at), std::string::npos) << received;
    EXPECT_NE(received.find(",\"payload\":{\"path\":\"a.md\"}}\n\n", at), std::string::npos) << received;
}

}  // namespace
}  // namespace qs::loopback
