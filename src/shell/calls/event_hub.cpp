#include "shell/calls/event_hub.h"

#include <algorithm>

namespace qs {

bool is_valid_event_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
               c == ':' || c == '_';
    });
}

std::int64_t EventHub::listen(const std::string& event) {
    std::lock_guard lock(m_mutex);
    std::int64_t id = m_next_listener++;
    m_listeners.emplace(id, event);
    return id;
}

void EventHub::unlisten(std::string_view event, std::int64_t id) {
    std::lock_guard lock(m_mutex);
    auto it = m_listeners.find(id);
    if (it != m_listeners.end() && it->second == event) m_listeners.erase(it);
}

bool EventHub::has_listener(std::string_view event) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_listeners.begin(), m_listeners.end(), [&](const auto& l) { return l.second == event; });
}

void EventHub::forget_all() {
    std::lock_guard lock(m_mutex);
    m_listeners.clear();
}

bool EventHub::emit(std::string_view event, const Json& payload) {
    std::int64_t id;
    {
        std::lock_guard lock(m_mutex);
        bool heard =
            std::any_of(m_listeners.begin(), m_listeners.end(), [&](const auto& l) { return l.second == event; });
        if (!heard) return false;
        id = m_next_event++;
    }
    // Outside the lock: the edge may run page script that calls straight back into the plugins.
    m_edge.emit_to_page(std::string(event), id, payload);
    return true;
}

void EventHub::send_on_channel(std::string_view channel, const Json& payload) {
    std::int64_t id;
    {
        std::lock_guard lock(m_mutex);
        id = m_next_event++;
    }
    m_edge.emit_to_page(std::string(channel), id, payload);
}

}  // namespace qs
