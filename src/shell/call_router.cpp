#include "shell/call_router.h"

namespace qs {

bool is_plugin_command(std::string_view name) { return name.starts_with("plugin:"); }

void route_call(const AppContext& context, CommandRequest request) {
    if (is_plugin_command(request.name)) {
        // Plugin commands arrive with the permission check; until a plugin is built in,
        // the call is refused as the check would refuse an unknown command.
        request.reply(error_reply("Command " + request.name + " not allowed by ACL"));
        return;
    }
    std::string name = request.name;
    ReplyFn reply = request.reply;
    if (!dispatch_command(std::move(request))) reply(error_reply("Command " + name + " not found"));
}

}  // namespace qs
