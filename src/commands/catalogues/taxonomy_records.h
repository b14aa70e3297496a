#pragma once
// The records of the category catalogue: the listed category and the replacement payload.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "lib/record_shape.h"
#include "support/json.h"

namespace qs {

struct VaultTaxonomyCategory {
    static constexpr std::string_view record_name = "VaultTaxonomyCategory";
    std::int64_t id = 0;
    std::string label;
    std::string role_prompt;
    std::int64_t sort_order = 0;
    std::vector<std::string> tags;

    static auto members() {
        using R = VaultTaxonomyCategory;
        return std::tuple{record_field("id", &R::id), record_field("label", &R::label),
                          record_field("rolePrompt", &R::role_prompt), record_field("sortOrder", &R::sort_order),
                          record_field("tags", &R::tags)};
    }
};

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
