#pragma once
// The catalogue rows a new vault starts with, written into each catalogue table found empty.
#include <array>
#include <optional>
#include <string_view>

#include "support/result.h"
#include "support/sqlite_db.h"

namespace qs {

struct SeedCategory {
    std::string_view label;
    std::string_view role_prompt;
    std::array<std::string_view, 5> tags;
};

struct SeedOutputPreset {
    std::string_view stable_key;
    std::string_view label;
    std::string_view instruction;
};

struct SeedPromptTemplate {
    std::string_view stable_key;
    std::string_view label;
    std::string_view role_category_label;
    std::string_view template_role_prompt;
    std::string_view template_tags_csv;
    std::string_view lead_question;
    std::string_view output_preset_key;  // the preset whose instruction text the row stores
};

const std::array<SeedCategory, 6>& seed_categories();
const std::array<SeedOutputPreset, 3>& seed_output_presets();
const std::array<SeedPromptTemplate, 8>& seed_prompt_templates();

// Each counts its table and inserts inside one immediate transaction, so that two connections
// finding the same table empty never both insert: the second waits and then sees the rows.
Status seed_taxonomy(sqlite::Database& db);
Status seed_output_presets(sqlite::Database& db);
Status seed_prompt_templates(sqlite::Database& db);
Status seed_automation_prefs(sqlite::Database& db);

}  // namespace qs
