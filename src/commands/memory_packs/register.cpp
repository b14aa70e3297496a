#include "lib/command_binding.h"

namespace qs {

void register_memory_pack_bodies(BodyTable& bodies) { (void)bodies; }

}  // namespace qs
