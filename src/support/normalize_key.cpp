#include "support/normalize_key.h"

#include "support/unicode_text.h"

namespace qs {

std::string normalize_key(std::string_view text) { return lower_case(trim_white_space(text)); }

}  // namespace qs
