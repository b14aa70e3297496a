#pragma once
// The bodies built into this program, the table every host hands to dispatch_command.
#include "lib/command_binding.h"

namespace qs {

// Built on the first call; each feature adds its own bodies in its register function.
const BodyTable& command_bodies();

}  // namespace qs
