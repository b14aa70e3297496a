#include "commands/catalogues/automation_prefs_commands.h"
#include "commands/catalogues/output_presets_commands.h"
#include "commands/catalogues/prompt_templates_commands.h"
#include "commands/catalogues/taxonomy_commands.h"
#include "lib/command_binding.h"

namespace qs {

void register_catalogue_bodies(BodyTable& bodies) {
    bodies.bind("list_vault_taxonomy", &list_vault_taxonomy);
    bodies.bind("replace_vault_taxonomy", &replace_vault_taxonomy);
    bodies.bind("insert_vault_taxonomy_category", &insert_vault_taxonomy_category);
    bodies.bind("append_vault_category_tags", &append_vault_category_tags);
    bodies.bind("list_vault_prompt_templates", &list_vault_prompt_templates);
    bodies.bind("replace_vault_prompt_templates", &replace_vault_prompt_templates);
    bodies.bind("write_prompt_templates_export_file", &write_prompt_templates_export_file);
    bodies.bind("list_vault_prompt_output_presets", &list_vault_prompt_output_presets);
    bodies.bind("replace_vault_prompt_output_presets", &replace_vault_prompt_output_presets);
    bodies.bind("get_vault_automation_prefs", &get_vault_automation_prefs);
    bodies.bind("set_vault_automation_prefs", &set_vault_automation_prefs);
    bodies.bind("increment_manual_classified_save_count", &increment_manual_classified_save_count);
}

}  // namespace qs
