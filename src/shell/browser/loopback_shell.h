#pragma once
// The native edge of the loopback host as command bodies and plugins see it: the window is a
// recorded state, addresses are recorded instead of opened, and events go out on the page's
// event stream. Dialogs answer from the test's script, or, when a person uses the page, are
// shown in the page and answered there.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/app_handle.h"
#include "lib/channel.h"
#include "shell/browser/event_stream.h"
#include "shell/browser/page_dialogs.h"
#include "shell/calls/event_sink.h"
#include "shell/permissions/permission_table.h"
#include "shell/scripted_edge.h"
#include "shell/shell_plugins.h"

namespace qs::loopback {

enum class DialogMode { Script, Page };

class LoopbackShell : public ShellServices, public EventSink {
public:
    LoopbackShell(std::vector<ScriptedAnswer> dialogs, const PermissionTable& permissions, std::string version,
                  DialogMode mode = DialogMode::Script, std::vector<std::filesystem::path> chooser_roots = {});

    std::optional<std::string> pick_folder_blocking(const std::string& title) override;
    void emit(std::string_view event, const Json& payload) override;
    // Command bodies reach the page's listeners the same way as the plugins.
    void emit_event(std::string_view event, const Json& payload) override { emit(event, payload); }

    // The host's own calls of its page ("loopback:…"), which no other host has: the dialog
    // mode, the dialogs waiting for an answer, an answer, and a chooser's folder listing. No
    // value for any other name.
    std::optional<Reply> host_call(std::string_view name, const Json& args);

    // The host is stopping: dialogs still open in the page are answered as closed.
    void close_page_dialogs() {
        if (m_page_dialogs) m_page_dialogs->close_all();
    }
    DialogMode dialog_mode() const { return m_page_dialogs ? DialogMode::Page : DialogMode::Script; }
    EventStream& events() { return m_events; }
    ScriptedEdge& edge() { return m_edge; }
    ShellPlugins& plugins() { return m_plugins; }

private:
    EventStream m_events;
    std::unique_ptr<PageDialogs> m_page_dialogs;
    ScriptedEdge m_edge;
    ShellPlugins m_plugins;
};

inline constexpr std::string_view k_host_call_prefix = "loopback:";

}  // namespace qs::loopback
