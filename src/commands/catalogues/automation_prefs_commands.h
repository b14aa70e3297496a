#pragma once
// The automation preferences commands.
#include <string>

#include "commands/catalogues/automation_prefs_records.h"
#include "support/result.h"

namespace qs {

Result<VaultAutomationPrefs> get_vault_automation_prefs(const std::string& vault_root);
Result<VaultAutomationPrefs> set_vault_automation_prefs(const std::string& vault_root, const std::string& patch_json);
Result<VaultAutomationPrefs> increment_manual_classified_save_count(const std::string& vault_root);

}  // namespace qs
