#pragma once
// The native edge of the loopback host as command bodies and plugins see it: dialogs answer
// from the test's script, events go out on the page's event stream.
#include "lib/app_handle.h"
#include "shell/browser/dialog_script.h"
#include "shell/browser/event_stream.h"
#include "shell/event_sink.h"

namespace qs::loopback {

class LoopbackShell : public ShellServices, public EventSink {
public:
    explicit LoopbackShell(DialogScript dialogs) : m_dialogs(std::move(dialogs)) {}

    std::optional<std::string> pick_folder_blocking(const std::string& title) override;
    void emit(std::string_view event, const Json& payload) override;

    EventStream& events() { return m_events; }

private:
    DialogScript m_dialogs;
    EventStream m_events;
};

}  // namespace qs::loopback
