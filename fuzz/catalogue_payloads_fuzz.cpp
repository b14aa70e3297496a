// Catalogue payloads as the page sends them: every reader of the four catalogues, and the
// checks that run on what it accepts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/catalogues/automation_prefs_records.h"
#include "commands/catalogues/catalogue_payload.h"
#include "commands/catalogues/output_preset_payload.h"
#include "commands/catalogues/prompt_template_payload.h"
#include "commands/catalogues/taxonomy_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto taxonomy = qs::parse_taxonomy_payload(text); taxonomy.ok())
        (void)qs::validate_taxonomy_payload(taxonomy.value());
    if (auto presets = qs::parse_output_presets_payload(text); presets.ok())
        (void)qs::validate_output_preset_rows(presets->presets);
    if (auto templates = qs::parse_prompt_templates_payload(text); templates.ok())
        (void)qs::validate_prompt_template_rows(templates->templates);
    (void)qs::parse_tag_list_text(text);
    (void)qs::split_template_tags_csv(text);
    (void)qs::parse_automation_prefs_patch(text);
    return 0;
}
