#pragma once
// The `date` every writer of front matter fills in when a note has none.
#include <string>

#include "support/yaml_value.h"

namespace qs {

// Today's calendar date in UTC, "%Y-%m-%d".
std::string today_utc_date();

// Sets `date` to today when it is missing, null or blank text (in place when the key exists).
void ensure_front_matter_date(YamlValue& mapping);

}  // namespace qs
