#include "lib/command_binding.h"

namespace qs {

void register_vault_bodies(BodyTable& bodies) { (void)bodies; }

}  // namespace qs
