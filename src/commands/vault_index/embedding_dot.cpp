#include "commands/vault_index/embedding_dot.h"

#include <cstring>

namespace qs {
namespace {

static_assert(kEmbeddingLength % 8 == 0, "the sums below take eight elements at a time");

// Two doubles as one value: one SSE2 register, which every x86-64 processor has. The four
// accumulators hold the eight running sums, two each.
typedef double Pair __attribute__((vector_size(16)));
typedef float FloatPair __attribute__((vector_size(8)));

inline Pair pair_at(const double* p) {
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Pair pair_at(const float* p) {
    FloatPair v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Pair);
}

template <class Stored>
double lane_dot(const double* query, const Stored* stored) {
    Pair s01 = {0, 0}, s23 = {0, 0}, s45 = {0, 0}, s67 = {0, 0};
    for (std::size_t i = 0; i < kEmbeddingLength; i += 8) {
        s01 += pair_at(query + i) * pair_at(stored + i);
        s23 += pair_at(query + i + 2) * pair_at(stored + i + 2);
        s45 += pair_at(query + i + 4) * pair_at(stored + i + 4);
        s67 += pair_at(query + i + 6) * pair_at(stored + i + 6);
    }
    Pair low = s01 + s45, high = s23 + s67;
    return (low[0] + low[1]) + (high[0] + high[1]);
}

}  // namespace

double embedding_dot(const double* query, const double* stored) { return lane_dot(query, stored); }

double embedding_dot(const double* query, const float* stored) { return lane_dot(query, stored); }

}  // namespace qs
