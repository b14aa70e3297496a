// What one connection may cost the loopback host: a request is refused from its head, before
// its body is read; heads and bodies past their bounds are refused with a status of their own;
// a head that trickles in is cut off; and neither slow connections nor open event streams keep
// a call from being answered.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <vector>

#include "shell/browser/invoke_request.h"
#include "shell/browser/loopback_server.h"

namespace qs::loopback {
namespace {

const std::string kKey = std::string(63, '5') + "a";
const std::string kCall = R"({"cmd":"vault_root_is_accessible","args":{"vaultRoot":"/"}})";

// A plain TCP connection to the host, for requests no well-behaved client sends.
class RawConnection {
public:
    explicit RawConnection(std::uint16_t port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(m_fd); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_connected; }

    bool send(std::string_view bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // What the host sends until it closes the connection, a pause of the given length, or the
    // arrival of `until`.
    std::string receive(int timeout_ms, std::string_view until = {}) {
        std::string got;
        char buf[4096];
        pollfd p{m_fd, POLLIN, 0};
        while (::poll(&p, 1, timeout_ms) > 0) {
            ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
            if (!until.empty() && got.find(until) != std::string::npos) break;
        }
        return got;
    }

    // True while the host keeps the connection open and has sent nothing on it.
    bool still_waiting() {
        char byte;
        ssize_t n = ::recv(m_fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

std::string status_line(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

class ConnectionLimitsTest : public ::testing::Test {
protected:
    void start(ConnectionLimits limits = {}) {
        m_context.config = build_app_config();
        m_context.assets = &m_assets;
        m_server = std::make_unique<LoopbackServer>(m_context, m_shell, m_queue, kKey, limits);
        auto port = m_server->bind(0);
        ASSERT_TRUE(port);
        m_port = *port;
        m_server->start();
    }
    void TearDown() override {
        if (m_server) m_server->stop();
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }

    std::string head(const std::string& target, const std::string& extra) const {
        return "POST " + target + " HTTP/1.1\r\nHost: " + host() + "\r\n" + extra + "\r\n";
    }

    httplib::Result keyed_call() {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(20, 0);
        return client.Post("/__ipc/invoke", httplib::Headers{{"Host", host()}, {"X-Quillstack-Key", kKey}}, kCall,
                           "application/json");
    }

    EmbeddedAssets m_assets{};
    AppContext m_context;
    LoopbackShell m_shell{{}, main_window_permissions(), "0.1.6"};
    MainQueue m_queue;
    std::unique_ptr<LoopbackServer> m_server;
    std::uint16_t m_port = 0;
};

// The reply arrives although not one byte of the announced body was sent: the host decided
// from the head, and a body it refused is never held in memory.
TEST_F(ConnectionLimitsTest, ABodyIsRefusedFromTheHeadBeforeItIsRead) {
    start();
    const std::string two_gb = "Content-Length: 2147483648\r\n";
    struct Case {
        const char* what;
        std::string head;
        const char* status;
    } cases[] = {
        {"no key", head("/__ipc/invoke", two_gb), "HTTP/1.1 403 Forbidden"},
        {"no key, asking to continue", head("/__ipc/invoke", two_gb + "Expect: 100-continue\r\n"),
         "HTTP/1.1 403 Forbidden"},
        {"key of another run", head("/__ipc/invoke", two_gb + "X-Quillstack-Key: " + std::string(64, '5') + "\r\n"),
         "HTTP/1.1 403 Forbidden"},
        {"foreign origin",
         head("/__ipc/invoke", two_gb + "X-Quillstack-Key: " + kKey + "\r\nOrigin: http://evil.example\r\n"),
         "HTTP/1.1 403 Forbidden"},
        {"keyed, past the body limit", head("/__ipc/invoke", two_gb + "X-Quillstack-Key: " + kKey + "\r\n"),
         "HTTP/1.1 413 Payload Too Large"},
        {"keyed, past the body limit, asking to continue",
         head("/__ipc/invoke", two_gb + "X-Quillstack-Key: " + kKey + "\r\nExpect: 100-continue\r\n"),
         "HTTP/1.1 413 Payload Too Large"},
        {"another path", head("/upload", two_gb), "HTTP/1.1 405 Method Not Allowed"},
        {"a body on a page request", "GET / HTTP/1.1\r\nHost: " + host() + "\r\n" + two_gb + "\r\n",
         "HTTP/1.1 400 Bad Request"},
    };
    for (const auto& c : cases) {
        RawConnection connection(m_port);
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(c.head)) << c.what;
        std::string reply = connection.receive(5000);
        EXPECT_EQ(status_line(reply), c.status) << c.what;
        EXPECT_NE(reply.find("Connection: close"), std::string::npos) << c.what << ": " << reply;
    }
    // The refusal of the key reads as a failed call to the page.
    RawConnection connection(m_port);
    ASSERT_TRUE(connection.send(cases[0].head));
    EXPECT_NE(connection.receive(5000).find("\"This page does not hold the key of the running Quillstack host."),
              std::string::npos);
}

TEST_F(ConnectionLimitsTest, HeadsAndBodiesPastTheirBoundsAreRefused) {
    ConnectionLimits limits;
    limits.body_bytes = 64 * 1024;
    start(limits);
    {
        // Headers of 8 KB each, far more of them than a head may hold.
        RawConnection connection(m_port);
        std::string request = "GET / HTTP/1.1\r\nHost: " + host() + "\r\n";
        for (int i = 0; i < 64; ++i)
            request += "X-Filler-" + std::to_string(i) + ": " + std::string(8000, 'f') + "\r\n";
        request += "\r\n";
        (void)connection.send(request);
        EXPECT_EQ(status_line(connection.receive(5000)), "HTTP/1.1 431 Request Header Fields Too Large");
    }
    {
        // A keyed call whose chunked body announces no size grows past the limit while it is read.
        RawConnection connection(m_port);
        std::string request = head("/__ipc/invoke", "X-Quillstack-Key: " + kKey + "\r\nTransfer-Encoding: chunked\r\n");
        std::string chunk(16 * 1024, ' ');
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        for (int i = 0; i < 16; ++i) request += size + chunk + "\r\n";
        (void)connection.send(request);
        std::string reply = connection.receive(5000);
        EXPECT_EQ(status_line(reply), "HTTP/1.1 413 Payload Too Large");
        EXPECT_NE(reply.find("\r\n\r\n" + call_too_large_json()), std::string::npos) << reply;
    }
    {
        // A call within the limits is answered as always.
        auto res = keyed_call();
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, "true");
    }
}

TEST_F(ConnectionLimitsTest, AHeadThatTricklesInIsCutOff) {
    ConnectionLimits limits;
    limits.head_time = std::chrono::milliseconds(400);
    start(limits);
    RawConnection connection(m_port);
    ASSERT_TRUE(connection.send("POST /__ipc/invoke HTTP/1.1\r\nHost: " + host() + "\r\nX-"));
    std::string reply;
    for (int i = 0; i < 40 && reply.empty(); ++i) {
        (void)connection.send("a");
        reply = connection.receive(100);
    }
    EXPECT_EQ(status_line(reply), "HTTP/1.1 408 Request Timeout");
}

TEST_F(ConnectionLimitsTest, SlowConnectionsAndOpenStreamsDoNotHoldUpACall) {
    start();
    // More trickling heads and open event streams than the host once had threads for.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<RawConnection>(m_port));
        ASSERT_TRUE(slow.back()->send("POST /__ipc/invoke HTTP/1.1\r\nHost: " + host() + "\r\nX-Slow"));
    }
    std::vector<std::unique_ptr<RawConnection>> streams;
    for (int i = 0; i < 40; ++i) {
        streams.push_back(std::make_unique<RawConnection>(m_port));
        ASSERT_TRUE(streams.back()->send("GET /__ipc/events?key=" + kKey + " HTTP/1.1\r\nHost: " + host() +
                                         "\r\nX-Quillstack-Key: " + kKey + "\r\n\r\n"));
    }
    for (auto& stream : streams) EXPECT_NE(stream->receive(5000, ": open").find(": open"), std::string::npos);

    auto res = keyed_call();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "true");
    // The call did not wait for the slow connections to end: they are all still open.
    for (auto& connection : slow) EXPECT_TRUE(connection->still_waiting());
}

}  // namespace
}  // namespace qs::loopback

namespace qs::loopback {
namespace {

// The host takes a body as large as the largest call a command can need, and not one byte more:
// a note at its size limit made wholly of characters JSON writes as two still fits, and past
// the bound the page is told why in a sentence it shows.
TEST_F(ConnectionLimitsTest, TheBodyBoundIsTheLargestCallACommandNeeds) {
    start();
    Json note_call = {{"cmd", "write_vault_markdown_file"},
                      {"args",
                       {{"vaultRoot", "/home/someone/Notes"},
                        {"relativePath", "a folder/a note.md"},
                        {"content", std::string(kNoteSizeLimit, '"')},
                        {"expectedStamp", std::string(64, 'f')}}}};
    EXPECT_LE(json_text(note_call).size(), kCallBodyBytes);

    const std::string keyed = "X-Quillstack-Key: " + kKey + "\r\nExpect: 100-continue\r\n";
    struct Case {
        std::size_t length;
        const char* status;
    } cases[] = {{kCallBodyBytes, "HTTP/1.1 100 Continue"}, {kCallBodyBytes + 1, "HTTP/1.1 413 Payload Too Large"}};
    for (const auto& c : cases) {
        RawConnection connection(m_port);
        ASSERT_TRUE(
            connection.send(head("/__ipc/invoke", keyed + "Content-Length: " + std::to_string(c.length) + "\r\n")));
        std::string reply = connection.receive(5000, "\r\n\r\n");
        EXPECT_EQ(status_line(reply), c.status) << c.length;
        if (c.length > kCallBodyBytes) {
            reply += connection.receive(5000);
            EXPECT_NE(reply.find("Content-Type: application/json"), std::string::npos) << reply;
            EXPECT_NE(reply.find(call_too_large_json()), std::string::npos) << reply;
        }
    }
    EXPECT_EQ(call_too_large_json(), "\"" + std::string(kCallTooLargeText) + "\"");
}

}  // namespace
}  // namespace qs::loopback
