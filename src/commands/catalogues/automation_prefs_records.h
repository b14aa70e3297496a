#pragma once
// The automation preferences record and the patch that changes its two switches.
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "lib/record_shape.h"
#include "support/json.h"
#include "support/result.h"

namespace qs {

struct VaultAutomationPrefs {
    static constexpr std::string_view record_name = "VaultAutomationPrefs";
    std::int64_t manual_classified_save_count = 0;
    bool silent_vault_save_enabled = false;
    bool ai_taxonomy_prefill_enabled = true;

    static auto members() {
        using R = VaultAutomationPrefs;
        return std::tuple{record_field("manualClassifiedSaveCount", &R::manual_classified_save_count),
                          record_field("silentVaultSaveEnabled", &R::silent_vault_save_enabled),
                          record_field("aiTaxonomyPrefillEnabled", &R::ai_taxonomy_prefill_enabled)};
    }
};

// A switch that is absent or null keeps its stored value.
struct VaultAutomationPrefsPatch {
    std::optional<bool> silent_vault_save_enabled;
    std::optional<bool> ai_taxonomy_prefill_enabled;
};

// Lead-in "Invalid automation prefs JSON: " before the reader's fault.
Result<VaultAutomationPrefsPatch> parse_automation_prefs_patch(std::string_view text);

}  // namespace qs
