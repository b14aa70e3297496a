#pragma once
// The prompt template catalogue's commands and the template export file.
#include <string>
#include <vector>

#include "commands/catalogues/prompt_template_records.h"
#include "support/result.h"

namespace qs {

Result<std::vector<VaultPromptTemplate>> list_vault_prompt_templates(const std::string& vault_root);
Result<Unit> replace_vault_prompt_templates(const std::string& vault_root, const std::string& payload_json);
Result<Unit> write_prompt_templates_export_file(const std::string& path, const std::string& content);

}  // namespace qs
