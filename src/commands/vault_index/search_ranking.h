#pragma once
// Scores and orders of the two vault searches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "lib/record_shape.h"
#include "support/json.h"

namespace qs {

struct VaultSearchHit {
    static constexpr std::string_view record_name = "VaultSearchHit";
    std::string relative_path;
    double score;  // written null when not finite

    static auto members() {
        return std::tuple{record_field("relativePath", &VaultSearchHit::relative_path),
                          record_field("score", &VaultSearchHit::score)};
    }
};

// Non-overlapping occurrences of `term` in `text`, left to right.
std::uint32_t count_occurrences(std::string_view text, std::string_view term);

// Raw keyword score of one note: occurrences of every term, plus 12 for each term its path
// holds; 0 when some term hits neither the text nor the path. Additions saturate.
std::uint32_t keyword_raw_score(std::string_view lowered_text, std::string_view lowered_path,
                                const std::vector<std::string>& terms);

// 0 for n = 0, else min(min(ln(1 + n) / 5, 0.44) + 0.55, 0.99).
double keyword_hit_score(std::uint32_t raw);

// Sorts best first, stably. A score that is not finite sorts after every finite one, so the
// order is total and no comparison ever sees a NaN.
void sort_hits_by_score(std::vector<VaultSearchHit>& hits);

// Limit as the searches take it: none gives `fallback`, 0 counts as 1.
std::size_t effective_limit(const std::optional<std::uint32_t>& limit, std::uint32_t fallback);

}  // namespace qs
