#include "commands/vault_index/search_ranking.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace qs {

void to_json(Json& j, const VaultSearchHit& hit) {
    j = Json::object();
    j["relativePath"] = hit.relative_path;
    j["score"] = hit.score;  // written null when not finite
}

std::uint32_t count_occurrences(std::string_view text, std::string_view term) {
    if (term.empty()) return 0;
    std::uint32_t n = 0;
    for (std::size_t pos = text.find(term); pos != std::string_view::npos; pos = text.find(term, pos + term.size())) {
        if (n == std::numeric_limits<std::uint32_t>::max()) break;
        ++n;
    }
    return n;
}

static std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
    std::uint32_t sum = a + b;
    return sum < a ? std::numeric_limits<std::uint32_t>::max() : sum;
}

std::uint32_t keyword_raw_score(std::string_view lowered_text, std::string_view lowered_path,
                                const std::vector<std::string>& terms) {
    std::uint32_t raw = 0;
    for (const auto& term : terms) {
        std::uint32_t occurrences = count_occurrences(lowered_text, term);
        bool path_hit = lowered_path.find(term) != std::string_view::npos;
        if (occurrences == 0 && !path_hit) return 0;
        raw = saturating_add(raw, occurrences);
        if (path_hit) raw = saturating_add(raw, 12);
    }
    return raw;
}

double keyword_hit_score(std::uint32_t raw) {
    if (raw == 0) return 0.0;
    return std::min(std::min(std::log1p(static_cast<double>(raw)) / 5.0, 0.44) + 0.55, 0.99);
}

void sort_hits_by_score(std::vector<VaultSearchHit>& hits) {
    std::stable_sort(hits.begin(), hits.end(), [](const VaultSearchHit& a, const VaultSearchHit& b) {
        bool fa = std::isfinite(a.score), fb = std::isfinite(b.score);
        if (fa != fb) return fa;
        return fa && a.score > b.score;
    });
}

std::size_t effective_limit(const std::optional<std::uint32_t>& limit, std::uint32_t fallback) {
    std::uint32_t n = limit.value_or(fallback);
    return n == 0 ? 1 : n;
}

}  // namespace qs
