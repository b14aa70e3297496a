#pragma once
// The file-name slug that a note's title gives its file.
#include <string>
#include <string_view>

namespace qs {

// ASCII letters (lower-cased) and digits kept, runs of separators as one "-", everything else
// dropped; "note" when nothing is left. Never empty.
std::string title_to_file_stem(std::string_view title);

}  // namespace qs
