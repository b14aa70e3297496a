/*
 * Registers nothing: the table is left as it was found.
 */
#include "lib/command_binding.h"

namespace qs {

void register_catalogue_bodies(BodyTable& bodies) { (void)bodies; }

}  // namespace qs
