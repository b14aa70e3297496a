/*
 * Runs each connection on its own thread and feeds the HTTP library through a stream that meters
 * bytes and time. process_and_close_socket builds that stream, publishes it in a thread-local so
 * that a handler can reach it through close_after_reply, and then repeats wait_for_request,
 * begin_request and process_request for as long as the connection is kept. When a limit is passed,
 * the stream sends the refusal itself and fails the read, which makes the library give up the
 * request. finish then lets the peer collect the reply before the socket is closed.
 */
#include "shell/browser/guarded_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "shell/browser/invoke_request.h"

namespace qs::loopback {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at both ends: a negative value would make poll wait without limit, and a huge one would
// not fit an int. Fractions are cut off, so 1.9 ms becomes 1.
int millis(std::chrono::nanoseconds d) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 1'000'000));
}

bool poll_for(int sock, short events, int timeout_ms) {
    pollfd p{sock, events, 0};
    for (;;) {
        int n = ::poll(&p, 1, timeout_ms);
        if (n < 0 && errno == EINTR) continue;
        // True also when poll reports an error or hang-up; the recv or send that follows then
        // finds out which.
        return n > 0;
    }
}

// Leaves ip and port as they were when the lookup fails or the address is not IPv4.
void address_of(int sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                  : ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    if (rc != 0 || address.ss_family != AF_INET) return;
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(in->sin_port);
}

// One connection's socket as the library reads and writes it, counting what each request sends.
class GuardedStream final : public httplib::Stream {
public:
    GuardedStream(int sock, const ConnectionLimits& limits, std::chrono::milliseconds read_timeout,
                  std::chrono::milliseconds write_timeout)
        : m_sock(sock), m_limits(limits), m_read_timeout(read_timeout), m_write_timeout(write_timeout) {}

    // Waits for the next request of a kept connection; false when none comes in time.
    bool wait_for_request(std::chrono::milliseconds timeout, const std::atomic<socket_t>& listener) {
        auto until = Clock::now() + timeout;
        // Bytes left over from the previous read are already the start of the next request, so
        // there is nothing to wait for.
        while (m_off == m_len) {
            if (listener == INVALID_SOCKET) return false;
            auto left = until - Clock::now();
            if (left <= std::chrono::nanoseconds::zero()) return false;
            // Waits in slices of at most 100 ms, so that an idle connection soon notices the
            // listener being closed.
            if (poll_for(m_sock, POLLIN, std::min(millis(left), 100))) return true;
        }
        return true;
    }

    // Has to run before each request, since the limits count per request. The buffer offsets are
    // left alone because the buffer may already hold the start of this request.
    void begin_request() {
        m_in_head = true;
        m_head_seen = 0;
        m_matched = 0;
        m_body_seen = 0;
        m_head_deadline = Clock::now() + m_limits.head_time;
    }

    void close_after_reply() { m_close = true; }
    bool closing() const { return m_close || m_refused; }

    // A connection refused before its request was read whole: the reply goes out, then what the
    // caller still sends is read and dropped for a moment, so that it sees the reply and not a
    // reset connection.
    void finish() {
        // A connection that ended in the ordinary way has nothing to drain.
        if (!closing()) return;
        ::shutdown(m_sock, SHUT_WR);
        auto until = Clock::now() + std::chrono::seconds(1);
        std::array<char, 16384> sink;
        std::size_t dropped = 0;
        // Ends after 16 MiB, after one second or when the peer closes, whichever comes first, so a
        // caller that keeps sending cannot hold the thread.
        while (dropped < 16 * 1024 * 1024) {
            auto left = until - Clock::now();
            if (left <= std::chrono::nanoseconds::zero() || !poll_for(m_sock, POLLIN, millis(left))) break;
            ssize_t n = ::recv(m_sock, sink.data(), sink.size(), 0);
            if (n <= 0) break;
            dropped += static_cast<std::size_t>(n);
        }
    }

    bool is_readable() const override { return m_off < m_len || poll_for(m_sock, POLLIN, millis(m_read_timeout)); }
    bool is_writable() const override { return poll_for(m_sock, POLLOUT, millis(m_write_timeout)); }

    ssize_t read(char* ptr, size_t size) override {
        if (m_refused) return -1;
        // Receives more only when the buffer is used up; a call may therefore return less than
        // size, and 0 or -1 from fill is passed straight on.
        if (m_off == m_len) {
            ssize_t filled = fill();
            if (filled <= 0) return filled;
        }
        std::size_t n = std::min(size, m_len - m_off);
        if (m_in_head) {
            // The head ends at its first empty line; what follows belongs to the body.
            std::size_t taken = 0;
            while (taken < n && m_in_head) {
                char c = m_buffer[m_off + taken++];
                // m_matched is how much of "\r\n\r\n" has been seen; an even count expects '\r',
                // an odd one '\n'. For "a\r\n\r\n" it runs 0, 1, 2, 3, 4. A '\r' out of place
                // counts as a new start, so "\r\r\n" gives 1, 1, 2.
                m_matched = (c == (m_matched % 2 == 0 ? '\r' : '\n')) ? m_matched + 1 : (c == '\r' ? 1 : 0);
                if (m_matched == 4) m_in_head = false;
            }
            // Cuts the read at the end of the head, so that body bytes received with it stay in
            // the buffer and are counted as body by the next call.
            n = taken;
            m_head_seen += n;
            // Checked before the bytes are copied out. With the default limit a head of 65536
            // bytes passes and one of 65537 is refused.
            if (m_head_seen > m_limits.head_bytes)
                return refuse("431 Request Header Fields Too Large", "Request head too large.");
        } else {
            m_body_seen += n;
            // Chunk framing is counted too, hence the allowance past the limit.
            if (m_body_seen > m_limits.body_bytes + m_limits.head_bytes)
                return refuse("413 Payload Too Large", call_too_large_json(), "application/json");
        }
        std::copy_n(m_buffer.data() + m_off, n, ptr);
        m_off += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        // The library's own answer to a failed read would follow the refusal already sent.
        if (m_refused) return static_cast<ssize_t>(size);
        return send_all(ptr, size) ? static_cast<ssize_t>(size) : -1;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address_of(m_sock, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address_of(m_sock, false, ip, port); }
    socket_t socket() const override { return m_sock; }

private:
    // Refills the empty buffer. While the head is being read the deadline set by begin_request
    // bounds the whole head, however steadily bytes trickle in; in the body each wait gets the
    // full read timeout.
    ssize_t fill() {
        for (;;) {
            auto wait = m_read_timeout;
            if (m_in_head) {
                auto left = m_head_deadline - Clock::now();
                if (left <= std::chrono::nanoseconds::zero())
                    return refuse("408 Request Timeout", "Request head too slow.");
                // The extra millisecond makes up for the fraction the cast cuts off; without it
                // the last wait could be 0 ms and the loop would spin until the deadline.
                wait = std::min(
                    wait, std::chrono::duration_cast<std::chrono::milliseconds>(left) + std::chrono::milliseconds(1));
            }
            if (!poll_for(m_sock, POLLIN, millis(wait))) {
                // A read timeout shorter than the head's time is no failure yet: with 5 s against
                // 10 s, the first wait runs out and the loop waits again.
                if (m_in_head && Clock::now() < m_head_deadline) continue;
                if (m_in_head) return refuse("408 Request Timeout", "Request head too slow.");
                return -1;
            }
            ssize_t n = ::recv(m_sock, m_buffer.data(), m_buffer.size(), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n;
            m_off = 0;
            m_len = static_cast<std::size_t>(n);
            return n;
        }
    }

    // Sends the refusal itself and fails the read, so the library stops reading this request.
    ssize_t refuse(const char* status, std::string_view text, std::string_view type = "text/plain") {
        // A request that has not begun has nobody waiting for an answer.
        if (m_head_seen > 0 || !m_in_head) {
            std::string reply = std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + std::string(type) +
                                "\r\nContent-Length: " + std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" +
                                std::string(text);
            (void)send_all(reply.data(), reply.size());
        }
        // From here reads fail, writes are swallowed and closing() is true, which ends the
        // keep-alive loop.
        m_refused = true;
        return -1;
    }

    bool send_all(const char* ptr, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            // The timeout applies to each wait for room, so it bounds a stall and not the whole
            // transfer.
            if (!poll_for(m_sock, POLLOUT, millis(m_write_timeout))) return false;
            // MSG_NOSIGNAL turns a peer that has gone away into an error return; otherwise SIGPIPE
            // could end the process.
            ssize_t n = ::send(m_sock, ptr + done, size - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    int m_sock;
    // Refers to the server's own limits, so the server must outlive the stream.
    const ConnectionLimits& m_limits;
    std::chrono::milliseconds m_read_timeout;
    std::chrono::milliseconds m_write_timeout;
    std::array<char, 16384> m_buffer{};
    // The unread bytes are those from m_off up to m_len; equal values mean an empty buffer.
    std::size_t m_off = 0;
    std::size_t m_len = 0;
    bool m_in_head = true;
    int m_matched = 0;
    std::size_t m_head_seen = 0;
    std::size_t m_body_seen = 0;
    Clock::time_point m_head_deadline{};
    // Unlike m_refused, this still lets the handler's reply through and takes effect after it.
    bool m_close = false;
    bool m_refused = false;
};

// Set while process_and_close_socket runs on this thread and null otherwise, which makes
// close_after_reply do nothing elsewhere.
thread_local GuardedStream* t_current = nullptr;

// Every connection on a thread of its own, up to a bound; the accept loop waits past it.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(std::size_t bound) : m_bound(bound) {}

    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_running < m_bound; });
        // Counted under the lock before the thread starts, so the bound holds even while new
        // threads have yet to run.
        ++m_running;
        std::thread([this, fn = std::move(fn)] {
            fn();
            std::lock_guard done(m_mutex);
            --m_running;
            // Notified with the lock held, so that shutdown cannot return, and the object be
            // destroyed, while notify_all is still at work.
            m_changed.notify_all();
        }).detach();
    }

    void shutdown() override {
        std::unique_lock lock(m_mutex);
        // The threads are detached and cannot be joined; the count reaching zero stands in for the
        // join.
        m_changed.wait(lock, [&] { return m_running == 0; });
    }

private:
    std::size_t m_bound;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_running = 0;
};

}  // namespace

GuardedServer::GuardedServer(ConnectionLimits limits) : m_limits(limits) {
    // The library takes ownership of the queue returned here and deletes it.
    new_task_queue = [bound = m_limits.connections] { return new ConnectionThreads(bound); };
    set_payload_max_length(m_limits.body_bytes);
}

void GuardedServer::widen_accept_queue() {
    socket_t sock = svr_sock_;
    // Calling listen again on a listening socket just changes its backlog. Before the bind there
    // is no socket and nothing happens.
    if (sock != INVALID_SOCKET) ::listen(sock, SOMAXCONN);
}

void GuardedServer::close_after_reply() {
    if (t_current) t_current->close_after_reply();
}

// Owns sock and closes it on the way out. The result is that of the last request processed, or
// false when none came.
bool GuardedServer::process_and_close_socket(socket_t sock) {
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    auto read_timeout =
        std::chrono::duration_cast<milliseconds>(seconds(read_timeout_sec_) + microseconds(read_timeout_usec_));
    auto write_timeout =
        std::chrono::duration_cast<milliseconds>(seconds(write_timeout_sec_) + microseconds(write_timeout_usec_));
    GuardedStream stream(sock, m_limits, read_timeout, write_timeout);
    t_current = &stream;
    bool ok = false;
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
        if (!stream.wait_for_request(seconds(keep_alive_timeout_sec_), svr_sock_)) break;
        stream.begin_request();
        bool connection_closed = false;
        // The second argument tells the library that this is the last request allowed: with a
        // maximum of 3, left runs 3, 2, 1 and the third reply closes the connection.
        ok = process_request(stream, left == 1, connection_closed, nullptr);
        if (!ok || connection_closed || stream.closing()) break;
    }
    // Must come before the full shutdown below, which would end the reading that finish does.
    stream.finish();
    t_current = nullptr;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace qs::loopback
