#include "lib/command_binding.h"

namespace qs {

void register_vault_index_bodies(BodyTable& bodies) { (void)bodies; }

}  // namespace qs
