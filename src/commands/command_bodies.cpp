// Collects the command bodies of every feature into one table, built once.
#include "commands/command_bodies.h"

namespace qs {

void register_vault_bodies(BodyTable&);
void register_vault_index_bodies(BodyTable&);
void register_search_bodies(BodyTable&);
void register_catalogue_bodies(BodyTable&);
void register_chat_history_bodies(BodyTable&);
void register_memory_pack_bodies(BodyTable&);

const BodyTable& command_bodies() {
    static const BodyTable table = [] {
        BodyTable t;
        register_vault_bodies(t);
        register_vault_index_bodies(t);
        register_search_bodies(t);
        register_catalogue_bodies(t);
        register_chat_history_bodies(t);
        register_memory_pack_bodies(t);
        return t;
    }();
    return table;
}

}  // namespace qs
