#pragma once
// The records of the prompt template catalogue: the listed template and the replacement payload.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "lib/record_shape.h"
#include "support/json.h"

namespace qs {

struct VaultPromptTemplate {
    static constexpr std::string_view record_name = "VaultPromptTemplate";
    std::string stable_key;
    std::string label;
    std::string role_category_label;
    std::string template_role_prompt;
    std::vector<std::string> template_tags;
    std::string lead_question;
    std::string output_stable_key;
    std::int64_t sort_order = 0;

    static auto members() {
        using R = VaultPromptTemplate;
        return std::tuple{record_field("stableKey", &R::stable_key),
                          record_field("label", &R::label),
                          record_field("roleCategoryLabel", &R::role_category_label),
                          record_field("templateRolePrompt", &R::template_role_prompt),
                          record_field("templateTags", &R::template_tags),
                          record_field("leadQuestion", &R::lead_question),
                          record_field("outputStableKey", &R::output_stable_key),
                          record_field("sortOrder", &R::sort_order)};
    }
};

namespace prompt_templates {

struct ReplaceTemplateRow {
    std::string stable_key;
    std::string label;
    std::string role_category_label;
    std::string template_role_prompt;
    std::string template_tags_csv;
    std::string lead_question;
    std::string output_stable_key;
};

struct ReplacePayload {
    std::vector<ReplaceTemplateRow> templates;
};

}  // namespace prompt_templates
}  // namespace qs
