#pragma once
// Reading and checking the replacement payload of the category catalogue, before any file is
// touched.
#include <string_view>

#include "commands/catalogues/taxonomy_records.h"
#include "support/result.h"

namespace qs {

// Lead-in "Invalid taxonomy JSON: " before the reader's fault.
Result<taxonomy::ReplacePayload> parse_taxonomy_payload(std::string_view text);

Status validate_taxonomy_payload(const taxonomy::ReplacePayload& payload);

}  // namespace qs
