#pragma once
// Reading and checking the replacement payload of the prompt template catalogue, before any
// file is touched, and the reading of the stored tag text.
#include <string_view>

#include "commands/catalogues/prompt_template_records.h"
#include "support/result.h"

namespace qs {

// Lead-in "Invalid prompt templates JSON: " before the reader's fault.
Result<prompt_templates::ReplacePayload> parse_prompt_templates_payload(std::string_view text);

Status validate_prompt_template_rows(const std::vector<prompt_templates::ReplaceTemplateRow>& rows);

// The stored comma-separated tag text as a list: cut at commas only, each piece trimmed of
// Unicode white space, empty pieces dropped, capitals and repeats kept.
std::vector<std::string> split_template_tags_csv(std::string_view text);

}  // namespace qs
