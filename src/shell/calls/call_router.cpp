#include "shell/calls/call_router.h"

#include "commands/command_bodies.h"

namespace qs {

bool is_plugin_command(std::string_view name) { return name.starts_with("plugin:"); }

namespace {

void dispatch_program_command(CommandRequest request) {
    std::string name = request.name;
    ReplyFn reply = request.reply;
    if (!dispatch_command(command_bodies(), std::move(request))) reply(error_reply("Command " + name + " not found"));
}

const PermissionTable& table_of(const AppContext& context) {
    return context.permissions ? *context.permissions : main_window_permissions();
}

}  // namespace

void route_call(const AppContext& context, ShellPlugins& plugins, CommandRequest request, const CallOrigin& origin) {
    if (!is_plugin_command(request.name)) return dispatch_program_command(std::move(request));
    if (table_of(context).applicable(request.name, origin).empty())
        return request.reply(error_reply(acl_refusal(request.name)));
    // Every key in the table has the form "plugin:" component "|" command.
    std::string_view rest = std::string_view(request.name).substr(7);
    std::size_t bar = rest.find('|');
    std::string component(rest.substr(0, bar));
    std::string command(rest.substr(bar + 1));
    plugins.call(component, command, std::move(request));
}

}  // namespace qs
