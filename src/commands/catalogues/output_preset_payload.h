#pragma once
// Reading and checking the replacement payload of the output preset catalogue, before any file
// is touched.
#include <string_view>

#include "commands/catalogues/output_preset_records.h"
#include "support/result.h"

namespace qs {

// Lead-in "Invalid output presets JSON: " before the reader's fault.
Result<output_presets::ReplacePayload> parse_output_presets_payload(std::string_view text);

Status validate_output_preset_rows(const std::vector<output_presets::ReplacePresetRow>& rows);

}  // namespace qs
