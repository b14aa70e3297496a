/*
 * Every call returns a Result, so a refusal reaches the caller as a message instead of an
 * exception type to catch.
 */
#pragma once
// Making a folder the vault: the default location, the folder picker, and preparing new,
// empty and existing folders.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "lib/app_handle.h"
#include "lib/record_shape.h"
#include "support/json.h"
#include "support/result.h"

namespace qs {

struct PreparedVault {
    static constexpr std::string_view record_name = "PreparedVault";
    std::string vault_root;
    // Empty when both welcome names were already taken; the key is then left out of the record
    // rather than sent as null.
    std::optional<std::string> welcome_relative_path;

    static auto members() {
        return std::tuple{record_field("vaultRoot", &PreparedVault::vault_root),
                          record_field_or_omitted("welcomeRelativePath", &PreparedVault::welcome_relative_path)};
    }
};

Result<std::string> get_default_vault_path();
Result<std::optional<std::string>> pick_vault_folder(AppHandle app);
Result<PreparedVault> init_default_vault();
Result<PreparedVault> prepare_vault(const std::string& vault_root);
Result<PreparedVault> prepare_empty_vault(const std::string& vault_root);
// Returns just the root, since no welcome note is written here.
Result<std::string> prepare_existing_vault(const std::string& vault_root);

}  // namespace qs
