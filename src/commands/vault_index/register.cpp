#include "commands/vault_index/index_rebuild.h"
#include "lib/command_binding.h"

namespace qs {

void register_vault_index_bodies(BodyTable& bodies) {
    bodies.bind("rebuild_vault_search_index", &rebuild_vault_search_index);
    bodies.bind("backfill_vault_search_body_text", &backfill_vault_search_body_text);
}

}  // namespace qs
