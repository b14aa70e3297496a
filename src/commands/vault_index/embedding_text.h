#pragma once
// Embeddings travel and are stored as JSON arrays of numbers. Searches parse every stored
// vector on each keystroke, so this is a scanner of its own over std::from_chars instead of a
// general JSON reader; its fault texts follow the JSON reader used elsewhere in the back end.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace qs {

inline constexpr std::size_t kEmbeddingLength = 384;

// Parses a JSON array of numbers. The failure message is the reader's fault description, for
// example "expected `,` or `]` at line 1 column 7".
Result<std::vector<double>> parse_number_array(std::string_view text);

// Fast path for stored vectors: true when `text` is a JSON array of exactly `n` numbers, all
// finite, written to `out`.
bool parse_number_array_exact(std::string_view text, double* out, std::size_t n);

// Compact JSON text with the shortest round-trip form of each number ("1.0" for integral values).
std::string number_array_text(const std::vector<double>& values);

}  // namespace qs
