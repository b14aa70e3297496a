/*
 * Numbers events, frames them and copies each frame into the queue of every subscriber, where a
 * connection's thread collects it with next. The stream's mutex guards the subscriber list and the
 * counters, and each subscriber's own mutex guards its queue; the stream's is taken first where
 * both are held. At shutdown close comes before wait_drained, since closing wakes the readers that
 * then unsubscribe.
 */
#include "shell/browser/event_stream.h"

#include <algorithm>

namespace qs::loopback {

std::string event_frame(std::string_view event, std::uint64_t id, const Json& payload) {
    Json data = Json::object();
    data["event"] = std::string(event);
    data["id"] = id;
    data["payload"] = payload;
    // The compact JSON text has no line breaks, so one "data:" line carries it whole.
    return "data: " + json_text(data) + "\n\n";
}

EventSubscriber::Wait EventSubscriber::next(std::chrono::milliseconds wait, std::string& frame) {
    std::unique_lock lock(m_mutex);
    m_ready.wait_for(lock, wait, [&] { return !m_frames.empty() || m_closed; });
    // Frames are looked at before m_closed, so those queued before a close are still delivered.
    if (!m_frames.empty()) {
        frame = std::move(m_frames.front());
        m_frames.pop_front();
        return Wait::Frame;
    }
    return m_closed ? Wait::Closed : Wait::Idle;
}

void EventSubscriber::push(const std::string& frame) {
    {
        std::lock_guard lock(m_mutex);
        m_frames.push_back(frame);
    }
    m_ready.notify_all();
}

void EventSubscriber::close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_ready.notify_all();
}

void EventStream::emit(std::string_view event, const Json& payload) { emit_counted(event, payload); }

std::size_t EventStream::emit_counted(std::string_view event, const Json& payload) {
    // Held across numbering and pushing, so concurrent emits reach all queues in the order of
    // their ids.
    std::lock_guard lock(m_mutex);
    std::string frame = event_frame(event, m_next_id++, payload);
    for (const auto& s : m_subscribers) s->push(frame);
    return m_subscribers.size();
}

std::shared_ptr<EventSubscriber> EventStream::subscribe() {
    auto subscriber = std::make_shared<EventSubscriber>();
    std::lock_guard lock(m_mutex);
    // A subscriber that starts closed is counted too, because its holder is also expected to call
    // unsubscribe.
    ++m_live;
    if (m_closed) subscriber->close();
    else m_subscribers.push_back(subscriber);
    return subscriber;
}

void EventStream::unsubscribe(const std::shared_ptr<EventSubscriber>& subscriber) {
    std::lock_guard lock(m_mutex);
    std::erase(m_subscribers, subscriber);
    if (m_live > 0) --m_live;
    m_drained.notify_all();
}

bool EventStream::wait_drained(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    return m_drained.wait_for(lock, limit, [this] { return m_live == 0; });
}

void EventStream::close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    for (const auto& s : m_subscribers) s->close();
    // Dropping the list leaves m_live alone: wait_drained still waits for the holders to hand
    // their streams back.
    m_subscribers.clear();
}

}  // namespace qs::loopback
