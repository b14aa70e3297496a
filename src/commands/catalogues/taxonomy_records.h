#pragma once
// The records of the category catalogue: the listed category and the replacement payload.
#include <cstdint>
#include <string>
#include <vector>

#include "support/json.h"

namespace qs {

struct VaultTaxonomyCategory {
    std::int64_t id = 0;
    std::string label;
    std::string role_prompt;
    std::int64_t sort_order = 0;
    std::vector<std::string> tags;
};

inline void to_json(Json& j, const VaultTaxonomyCategory& c) {
    j = Json::object();
    j["id"] = c.id;
    j["label"] = c.label;
    j["rolePrompt"] = c.role_prompt;
    j["sortOrder"] = c.sort_order;
    j["tags"] = c.tags;
}

namespace taxonomy {

struct ReplaceCategoryIn {
    std::string label;
    std::string role_prompt;
    std::vector<std::string> tags;
};

struct ReplacePayload {
    std::vector<ReplaceCategoryIn> categories;
};

}  // namespace taxonomy
}  // namespace qs
