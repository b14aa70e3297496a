#pragma once
// Where the shell's plugins send events for the page's `listen` handlers. Each host delivers
// them over its own edge: the loopback host as a server-sent event stream, the desktop window
// by calling the page's event hook.
#include <string_view>

#include "support/json.h"

namespace qs {

class EventSink {
public:
    virtual ~EventSink() = default;
    // Safe to call from any thread. An event that no page is listening for is dropped.
    virtual void emit(std::string_view event, const Json& payload) = 0;
};

}  // namespace qs
