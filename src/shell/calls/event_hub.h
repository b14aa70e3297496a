#pragma once
// The page's event subscriptions as the shell knows them. The page keeps its own handlers; the
// shell only needs to know which events someone listens for, so that it sends only those and
// so that a close request is held back exactly when the page has subscribed to it.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "shell/native_edge.h"
#include "support/result.h"

namespace qs {

// Alphanumerics, "-", "/", ":" and "_", not empty.
bool is_valid_event_name(std::string_view name);

class EventHub {
public:
    explicit EventHub(NativeEdge& edge) : m_edge(edge) {}

    // The new subscription's id.
    std::int64_t listen(const std::string& event);
    // Removing an id that is not subscribed (or already removed) is not an error.
    void unlisten(std::string_view event, std::int64_t id);
    bool has_listener(std::string_view event) const;
    // Drops every subscription, as when the page that made them is gone.
    void forget_all();

    // Sends the event to the page when someone listens for it; false when nobody does.
    bool emit(std::string_view event, const Json& payload);
    // A message on a command's channel: the page listens for those on its own, without
    // subscribing here, so it always goes out.
    void send_on_channel(std::string_view channel, const Json& payload);

private:
    NativeEdge& m_edge;
    mutable std::mutex m_mutex;
    std::map<std::int64_t, std::string> m_listeners;
    std::int64_t m_next_listener = 1;
    std::int64_t m_next_event = 1;
};

}  // namespace qs
