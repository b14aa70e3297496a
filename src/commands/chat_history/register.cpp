#include "lib/command_binding.h"

namespace qs {

void register_chat_history_bodies(BodyTable& bodies) { (void)bodies; }

}  // namespace qs
