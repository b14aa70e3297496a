#pragma once
// Where a host hands every call of the page: the shell's plugin commands ("plugin:NAME|CMD")
// pass the window's permission check and go to the plugins, everything else goes unchecked to
// the program's command handler.
#include "lib/channel.h"
#include "shell/app_context.h"
#include "shell/permissions/permission_table.h"
#include "shell/shell_plugins.h"

namespace qs {

// Answers exactly once through request.reply, on whatever thread the command finishes.
void route_call(const AppContext& context, ShellPlugins& plugins, CommandRequest request,
                const CallOrigin& origin = {});

bool is_plugin_command(std::string_view name);

}  // namespace qs
