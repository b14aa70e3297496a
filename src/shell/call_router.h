#pragma once
// Where a host hands every call of the page: the shell's plugin commands ("plugin:NAME|CMD")
// go to the plugins, everything else to the program's command handler.
#include "lib/channel.h"
#include "shell/app_context.h"

namespace qs {

// Answers exactly once through request.reply, on whatever thread the command finishes.
void route_call(const AppContext& context, CommandRequest request);

bool is_plugin_command(std::string_view name);

}  // namespace qs
