#pragma once
// The shell's plugins for one window: window control, events, dialogs, file access, the
// opener, process exit and restart, the program's version, the keyring and self-update. One
// instance per host, built over that host's native edge; it also receives the window's native
// events.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "lib/channel.h"
#include "shell/calls/event_hub.h"
#include "shell/native_edge.h"
#include "shell/permissions/fs_scope.h"
#include "shell/permissions/permission_table.h"
#include "shell/plugins/plugin_call.h"

namespace qs {

class ShellPlugins final : public WindowEventSink {
public:
    ShellPlugins(NativeEdge& edge, const PermissionTable& permissions, PluginSettings settings);
    ~ShellPlugins() override;
    ShellPlugins(const ShellPlugins&) = delete;
    ShellPlugins& operator=(const ShellPlugins&) = delete;

    // Runs one call that has passed the permission check; answers exactly once. A command the
    // table allows but no plugin here carries is answered as not supported.
    void call(std::string_view component, std::string_view command, CommandRequest request);

    void window_resized(PhysicalSize size) override;
    bool window_close_requested() override;
    void files_dragged(const DragEvent& event) override;
    void page_changed() override;

    EventHub& events() { return m_events; }
    FsScope& fs_scope() { return m_fs_scope; }

private:
    NativeEdge& m_edge;
    PluginSettings m_settings;
    EventHub m_events;
    FsScope m_fs_scope;
    PluginWorld m_world;
    std::map<std::string, std::unique_ptr<PluginHandler>, std::less<>> m_plugins;
};

// "Command {name} is not supported by this shell."
std::string not_supported(std::string_view full_name);

}  // namespace qs
