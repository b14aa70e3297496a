#include "commands/memory_packs/pack_commands.h"
#include "lib/command_binding.h"

namespace qs {

void register_memory_pack_bodies(BodyTable& bodies) {
    bodies.bind("install_embedded_memory_pack", &install_embedded_memory_pack);
    bodies.bind("list_memory_pack_ids_on_disk", &list_memory_pack_ids_on_disk);
    bodies.bind("download_and_install_memory_pack", &download_and_install_memory_pack);
}

}  // namespace qs
