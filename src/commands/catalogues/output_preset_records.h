#pragma once
// The records of the output preset catalogue: the listed preset and the replacement payload.
#include <cstdint>
#include <string>
#include <vector>

#include "support/json.h"

namespace qs {

struct VaultPromptOutputPreset {
    std::string stable_key;
    std::string label;
    std::string instruction;
    std::int64_t sort_order = 0;
};

inline void to_json(Json& j, const VaultPromptOutputPreset& p) {
    j = Json::object();
    j["stableKey"] = p.stable_key;
    j["label"] = p.label;
    j["instruction"] = p.instruction;
    j["sortOrder"] = p.sort_order;
}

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
