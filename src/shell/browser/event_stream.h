#pragma once
// Fans the host's events out to every page connected to the event stream. Each connection
// gets its own queue, so a slow page never holds up emit or the other pages.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/calls/event_sink.h"

namespace qs::loopback {

// One connected page: the frames emitted since it subscribed, in order.
class EventSubscriber {
public:
    enum class Wait { Frame, Idle, Closed };

    // Waits up to `wait` for the next frame. Idle when none came in time, Closed once the
    // stream has been closed and every frame before the close has been taken.
    Wait next(std::chrono::milliseconds wait, std::string& frame);

private:
    friend class EventStream;
    void push(const std::string& frame);
    void close();

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::string> m_frames;
    bool m_closed = false;
};

class EventStream : public EventSink {
public:
    // Each event becomes one "data:" frame holding {"event","id","payload"}; ids count up from
    // 1 over the host's life.
    void emit(std::string_view event, const Json& payload) override;
    // The same, telling how many connected pages the event went to.
    std::size_t emit_counted(std::string_view event, const Json& payload);

    std::shared_ptr<EventSubscriber> subscribe();
    void unsubscribe(const std::shared_ptr<EventSubscriber>& subscriber);
    // Ends every open stream; later subscribers start closed.
    void close();
    // Waits until every stream has been handed back through unsubscribe, at most `limit`.
    bool wait_drained(std::chrono::milliseconds limit);

private:
    std::mutex m_mutex;
    std::condition_variable m_drained;
    std::size_t m_live = 0;  // streams subscribed and not yet handed back
    std::vector<std::shared_ptr<EventSubscriber>> m_subscribers;
    std::uint64_t m_next_id = 1;
    bool m_closed = false;
};

// The text of one server-sent event whose data is the given JSON.
std::string event_frame(std::string_view event, std::uint64_t id, const Json& payload);

}  // namespace qs::loopback
