#pragma once
// The identity under which catalogue labels, stable keys and tags are compared: the text
// trimmed of White_Space characters, then given the default full lower-case mapping (with
// Final_Sigma), free of the user's locale. Two texts are the same entry when their keys are
// equal byte for byte.
#include <string>
#include <string_view>

namespace qs {

std::string normalize_key(std::string_view text);

}  // namespace qs
