#include "commands/vault_index/search_ranking.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace qs {

namespace {

// The first place at or after `from` where `term` (two bytes or more) starts in `text`, as
// string_view::find gives it. Places are tried sixteen at a time by the term's first and last
// bytes together, which most of a text fails at once; a search text's common letters would send
// a search for the first byte alone to a full comparison every few bytes.
std::size_t find_term(std::string_view text, std::string_view term, std::size_t from) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    const std::size_t n = term.size();
    if (n > text.size() || from > text.size() - n) return std::string_view::npos;
    const char* p = text.data();
    const auto first = static_cast<unsigned char>(term.front());
    const auto last = static_cast<unsigned char>(term.back());
    Bytes firsts, lasts;
    for (int k = 0; k < 16; ++k) {
        firsts[k] = first;
        lasts[k] = last;
    }
    auto rest_matches = [&](std::size_t at) { return std::memcmp(p + at + 1, term.data() + 1, n - 2) == 0; };
    std::size_t i = from;
    for (; i + n - 1 + 16 <= text.size(); i += 16) {
        Bytes a, b;
        std::memcpy(&a, p + i, 16);
        std::memcpy(&b, p + i + n - 1, 16);
        auto hits = (a == firsts) & (b == lasts);
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, 16);
        if ((halves[0] | halves[1]) == 0) continue;
        for (int k = 0; k < 16; ++k)
            if (hits[k] && rest_matches(i + std::size_t(k))) return i + std::size_t(k);
    }
    for (; i + n <= text.size(); ++i)
        if (static_cast<unsigned char>(p[i]) == first && static_cast<unsigned char>(p[i + n - 1]) == last &&
            rest_matches(i))
            return i;
    return std::string_view::npos;
}

}  // namespace

std::uint32_t count_occurrences(std::string_view text, std::string_view term) {
    if (term.empty()) return 0;
    auto find = [&](std::size_t from) {
        return term.size() == 1 ? text.find(term[0], from) : find_term(text, term, from);
    };
    std::uint32_t n = 0;
    for (std::size_t pos = find(0); pos != std::string_view::npos; pos = find(pos + term.size())) {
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
