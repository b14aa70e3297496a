#pragma once
// The records of the output preset catalogue: the listed preset and the replacement payload.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "lib/record_shape.h"
#include "support/json.h"

namespace qs {

struct VaultPromptOutputPreset {
    static constexpr std::string_view record_name = "VaultPromptOutputPreset";
    std::string stable_key;
    std::string label;
    std::string instruction;
    std::int64_t sort_order = 0;

    static auto members() {
        using R = VaultPromptOutputPreset;
        return std::tuple{record_field("stableKey", &R::stable_key), record_field("label", &R::label),
                          record_field("instruction", &R::instruction), record_field("sortOrder", &R::sort_order)};
    }
};

namespace output_presets {

struct ReplacePresetRow {
    std::string stable_key;
    std::string label;
    std::string instruction;
};

struct ReplacePayload {
    std::vector<ReplacePresetRow> presets;
};

}  // namespace output_presets
}  // namespace qs
