#pragma once
// The native edge of the loopback host as command bodies and plugins see it: dialogs answer
// from the test's script, the window is a recorded state, addresses are recorded instead of
// opened, and events go out on the page's event stream.
#include <string>
#include <vector>

#include "lib/app_handle.h"
#include "shell/browser/event_stream.h"
#include "shell/event_sink.h"
#include "shell/permission_table.h"
#include "shell/scripted_edge.h"
#include "shell/shell_plugins.h"

namespace qs::loopback {

class LoopbackShell : public ShellServices, public EventSink {
public:
    LoopbackShell(std::vector<ScriptedAnswer> dialogs, const PermissionTable& permissions, std::string version);

    std::optional<std::string> pick_folder_blocking(const std::string& title) override;
    void emit(std::string_view event, const Json& payload) override;
    // Command bodies reach the page's listeners the same way as the plugins.
    void emit_event(std::string_view event, const Json& payload) override { emit(event, payload); }

    EventStream& events() { return m_events; }
    ScriptedEdge& edge() { return m_edge; }
    ShellPlugins& plugins() { return m_plugins; }

private:
    EventStream m_events;
    ScriptedEdge m_edge;
    ShellPlugins m_plugins;
};

}  // namespace qs::loopback
