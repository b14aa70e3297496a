#pragma once
// The dot product both meaning-search readers score with. Its order of additions is fixed here,
// not left to the compiler, so the snapshot (floats widened exactly) and the streaming reader
// (doubles parsed from text) give the same bits for the same stored vector: eight running sums,
// sum j taking the products of the elements whose index leaves remainder j when divided by
// eight, in index order; then sum j and sum j + 4 added, and those four added as
// ((0 + 1) + (2 + 3)). Eight independent sums let the products run several to an instruction
// instead of one after another.
#include "commands/vault_index/embedding_text.h"

namespace qs {

double embedding_dot(const double* query, const double* stored);
// The same value for a vector kept as floats: every float is exactly a double.
double embedding_dot(const double* query, const float* stored);

}  // namespace qs
