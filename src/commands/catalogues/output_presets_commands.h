#pragma once
// The output preset catalogue's commands.
#include <string>
#include <vector>

#include "commands/catalogues/output_preset_records.h"
#include "support/result.h"

namespace qs {

Result<std::vector<VaultPromptOutputPreset>> list_vault_prompt_output_presets(const std::string& vault_root);
Result<Unit> replace_vault_prompt_output_presets(const std::string& vault_root, const std::string& payload_json);

}  // namespace qs
