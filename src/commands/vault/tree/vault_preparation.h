#pragma once
// Making a folder the vault: the default location, the folder picker, and preparing new,
// empty and existing folders.
#include <optional>
#include <string>

#include "lib/app_handle.h"
#include "support/json.h"
#include "support/result.h"

namespace qs {

struct PreparedVault {
    std::string vault_root;
    std::optional<std::string> welcome_relative_path;
};
void to_json(Json& j, const PreparedVault& v);

Result<std::string> get_default_vault_path();
Result<std::optional<std::string>> pick_vault_folder(AppHandle app);
Result<PreparedVault> init_default_vault();
Result<PreparedVault> prepare_vault(const std::string& vault_root);
Result<PreparedVault> prepare_empty_vault(const std::string& vault_root);
Result<std::string> prepare_existing_vault(const std::string& vault_root);

}  // namespace qs
