#include "shell/shell_plugins.h"

#include "shell/calls/shell_events.h"

namespace qs {

std::string not_supported(std::string_view full_name) {
    return "Command " + std::string(full_name) + " is not supported by this shell.";
}

ShellPlugins::ShellPlugins(NativeEdge& edge, const PermissionTable& permissions, PluginSettings settings)
    : m_edge(edge),
      m_settings(std::move(settings)),
      m_events(edge),
      m_fs_scope(permissions.global_scope("fs")),
      m_world{edge, permissions, m_events, m_fs_scope, *this, m_settings} {
    m_plugins.emplace("window", make_window_plugin(m_world));
    m_plugins.emplace("event", make_event_plugin(m_world));
    m_plugins.emplace("dialog", make_dialog_plugin(m_world));
    m_plugins.emplace("fs", make_fs_plugin(m_world));
    m_plugins.emplace("opener", make_opener_plugin(m_world));
    m_plugins.emplace("process", make_process_plugin(m_world));
    m_plugins.emplace("app", make_app_plugin(m_world));
    m_plugins.emplace("keyring", make_keyring_plugin(m_world));
    m_plugins.emplace("updater", make_updater_plugin(m_world));
    m_edge.attach(this);
}

ShellPlugins::~ShellPlugins() { m_edge.attach(nullptr); }

void ShellPlugins::call(std::string_view component, std::string_view command, CommandRequest request) {
    std::string full_name = request.name;
    PluginCall call{std::string(command), std::move(request)};
    auto it = m_plugins.find(component);
    if (it != m_plugins.end() && it->second->handle(call)) return;
    call.request.reply(error_reply(not_supported(full_name)));
}

void ShellPlugins::window_resized(PhysicalSize size) {
    m_events.emit(kWindowResizedEvent, Json{{"width", size.width}, {"height", size.height}});
}

bool ShellPlugins::window_close_requested() {
    // The page decides only when it has subscribed; a page that never loaded must not leave an
    // unclosable window behind.
    return m_events.emit(kCloseRequestedEvent, nullptr);
}

void ShellPlugins::page_changed() { m_events.forget_all(); }

void ShellPlugins::files_dragged(const DragEvent& event) {
    Json position{{"x", event.position.x}, {"y", event.position.y}};
    switch (event.phase) {
        case DragPhase::Enter:
            m_events.emit(kDragEnterEvent, Json{{"paths", event.paths}, {"position", position}});
            break;
        case DragPhase::Over: m_events.emit(kDragOverEvent, Json{{"position", position}}); break;
        case DragPhase::Leave: m_events.emit(kDragLeaveEvent, nullptr); break;
        case DragPhase::Drop:
            m_events.emit(kDragDropEvent, Json{{"paths", event.paths}, {"position", position}});
            break;
    }
}

}  // namespace qs
