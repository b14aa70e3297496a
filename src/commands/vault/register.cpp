#include "commands/vault/notes/note_commands.h"
#include "commands/vault/tree/entry_commands.h"
#include "commands/vault/tree/vault_listing.h"
#include "commands/vault/tree/vault_preparation.h"
#include "commands/vault/tree/vault_watcher.h"
#include "lib/command_binding.h"

namespace qs {

void register_note_bodies(BodyTable& bodies);

void register_vault_bodies(BodyTable& bodies) {
    bodies.bind("get_default_vault_path", &get_default_vault_path);
    bodies.bind("vault_root_is_accessible", &vault_root_is_accessible);
    bodies.bind("watch_vault_folder", &watch_vault_folder);
    bodies.bind("pick_vault_folder", &pick_vault_folder);
    bodies.bind("init_default_vault", &init_default_vault);
    bodies.bind("prepare_vault", &prepare_vault);
    bodies.bind("prepare_empty_vault", &prepare_empty_vault);
    bodies.bind("prepare_existing_vault", &prepare_existing_vault);
    bodies.bind("list_vault_entries", &list_vault_entries);
    bodies.bind("list_vault_entries_for_paths", &list_vault_entries_for_paths);
    bodies.bind("read_vault_markdown_file", &read_vault_markdown_file);
    bodies.bind("read_vault_markdown_note", &read_vault_markdown_note);
    bodies.bind("write_vault_markdown_file", &write_vault_markdown_file);
    bodies.bind("create_vault_markdown_file", &create_vault_markdown_file);
    bodies.bind("create_vault_subfolder", &create_vault_subfolder);
    bodies.bind("rename_vault_entry", &rename_vault_entry);
    bodies.bind("move_vault_entry", &move_vault_entry);
    bodies.bind("delete_vault_entry", &delete_vault_entry);
    bodies.bind("read_vault_image_data_url", &read_vault_image_data_url);
    register_note_bodies(bodies);
}

}  // namespace qs
