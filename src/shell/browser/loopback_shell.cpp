#include "shell/browser/loopback_shell.h"

namespace qs::loopback {

namespace {

ScriptedEdge::Hooks stream_hooks(EventStream& events) {
    ScriptedEdge::Hooks hooks;
    hooks.on_emit = [&events](const std::string& event, std::int64_t, const Json& payload) { events.emit(event, payload); };
    return hooks;
}

}  // namespace

LoopbackShell::LoopbackShell(std::vector<ScriptedAnswer> dialogs, const PermissionTable& permissions, std::string version)
    : m_edge(stream_hooks(m_events)),
      // The keyring keeps to files under the test's data folder, never the user's own keyring.
      m_plugins(m_edge, permissions, PluginSettings{std::move(version), true}) {
    m_edge.add_answers(std::move(dialogs));
}

std::optional<std::string> LoopbackShell::pick_folder_blocking(const std::string& title) {
    return m_edge.pick_folder_blocking(title);
}

void LoopbackShell::emit(std::string_view event, const Json& payload) { m_events.emit(event, payload); }

}  // namespace qs::loopback
