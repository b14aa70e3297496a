/*
 * Paths go in relative to the vault root, and a refusal or failure comes back as error text in the
 * Result; rename, move and delete also bring the index rows in line with the disk.
 */
#pragma once
// Commands that change the folder tree: new folder, rename, move, delete.
#include <string>

#include "support/result.h"

namespace qs {

Result<Unit> create_vault_subfolder(const std::string& vault_root, const std::string& parent_relative,
                                    const std::string& name);
Result<Unit> rename_vault_entry(const std::string& vault_root, const std::string& relative_path,
                                const std::string& new_name);
Result<Unit> move_vault_entry(const std::string& vault_root, const std::string& from_relative,
                              const std::string& to_parent_relative);
Result<Unit> delete_vault_entry(const std::string& vault_root, const std::string& relative_path);

}  // namespace qs
