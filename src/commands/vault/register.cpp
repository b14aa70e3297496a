#include "lib/command_binding.h"

namespace qs {

void register_note_bodies(BodyTable& bodies);

void register_vault_bodies(BodyTable& bodies) {
    register_note_bodies(bodies);
}

}  // namespace qs
