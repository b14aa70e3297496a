#pragma once
// What every plugin of the shell works with: one call that has passed the permission check,
// readers for its arguments, and the shared pieces of the plugins' world.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_config.h"
#include "lib/channel.h"
#include "shell/native_edge.h"
#include "shell/permissions/permission_table.h"
#include "support/result.h"

namespace qs {

class EventHub;
class FsScope;
class WindowEventSink;

struct PluginCall {
    std::string command;
    CommandRequest request;

    void answer(Result<Json> result) const;
};

// Argument readers whose failures read like the channel's own decoding messages.
class PluginArgs {
public:
    PluginArgs(std::string_view command, const Json& args) : m_command(command), m_args(args) {}

    Result<std::string> text(std::string_view key) const;
    Result<std::optional<std::string>> opt_text(std::string_view key) const;
    Result<std::optional<bool>> opt_flag(std::string_view key) const;
    Result<std::optional<std::int64_t>> opt_integer(std::string_view key) const;
    // The value under `key` when it is present and not null.
    const Json* opt_value(std::string_view key) const;
    std::string failure(std::string_view key, std::string_view reason) const;

private:
    std::string_view m_command;
    const Json& m_args;
};

struct PluginSettings {
    std::string version_text;         // the program's version, answered by `plugin:app|version`
    bool keyring_files_only = false;  // never use the system's Secret Service
    UpdaterConfig updater = compiled_updater_config();
};

// The shared world of the plugins, owned by ShellPlugins.
struct PluginWorld {
    NativeEdge& edge;
    const PermissionTable& permissions;
    EventHub& events;
    FsScope& fs_scope;
    WindowEventSink& window_events;
    const PluginSettings& settings;
};

class PluginHandler {
public:
    virtual ~PluginHandler() = default;
    // False when the plugin has no such command; the call is then still unanswered.
    virtual bool handle(PluginCall& call) = 0;
};

std::unique_ptr<PluginHandler> make_window_plugin(PluginWorld& world);
std::unique_ptr<PluginHandler> make_event_plugin(PluginWorld& world);
std::unique_ptr<PluginHandler> make_dialog_plugin(PluginWorld& world);
std::unique_ptr<PluginHandler> make_fs_plugin(PluginWorld& world);
std::unique_ptr<PluginHandler> make_opener_plugin(PluginWorld& world);
std::unique_ptr<PluginHandler> make_process_plugin(PluginWorld& world);
std::unique_ptr<PluginHandler> make_app_plugin(PluginWorld& world);
std::unique_ptr<PluginHandler> make_keyring_plugin(PluginWorld& world);
std::unique_ptr<PluginHandler> make_updater_plugin(PluginWorld& world);

}  // namespace qs
