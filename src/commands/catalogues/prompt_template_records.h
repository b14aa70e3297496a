#pragma once
// The records of the prompt template catalogue: the listed template and the replacement payload.
#include <cstdint>
#include <string>
#include <vector>

#include "support/json.h"

namespace qs {

struct VaultPromptTemplate {
    std::string stable_key;
    std::string label;
    std::string role_category_label;
    std::string template_role_prompt;
    std::vector<std::string> template_tags;
    std::string lead_question;
    std::string output_stable_key;
    std::int64_t sort_order = 0;
};

inline void to_json(Json& j, const VaultPromptTemplate& t) {
    j = Json::object();
    j["stableKey"] = t.stable_key;
    j["label"] = t.label;
    j["roleCategoryLabel"] = t.role_category_label;
    j["templateRolePrompt"] = t.template_role_prompt;
    j["templateTags"] = t.template_tags;
    j["leadQuestion"] = t.lead_question;
    j["outputStableKey"] = t.output_stable_key;
    j["sortOrder"] = t.sort_order;
}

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
