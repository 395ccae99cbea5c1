// SPDX-License-Identifier: GPL-3.0-or-later
#include "ordered_sum.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace morlinde::pipeline {
namespace {

// In units of u, the doubles of a binade are the whole numbers [2^52, 2^53).
constexpr std::uint64_t kBinadeEnd = std::uint64_t{1} << 53;

// What each term adds, in whole units u, to a sum in the binade whose
// doubles have the frexp exponent `exponent` (u = 2^(exponent - 53)).
struct BinadeSteps {
  int exponent = INT_MIN;
  std::uint64_t units[256] = {};
  // False where the term lies exactly halfway between two whole units, or
  // alone would carry the sum out of the binade: such a term needs the sum
  // itself.
  bool fixed[256] = {};

  void Build(const double* term, int e) {
    exponent = e;
    for (int k = 0; k < 256; ++k) {
      fixed[k] = false;
      const double r = std::ldexp(term[k], 53 - e);  // t / u
      // Not exact (a tiny term under a huge sum) or too large: replay.
      if (!(r < 0x1p53) || std::ldexp(r, e - 53) != term[k]) continue;
      const double whole = std::floor(r);
      const double part = r - whole;  // exact below 2^53
      if (part == 0.5) continue;
      units[k] = static_cast<std::uint64_t>(whole) + (part > 0.5 ? 1 : 0);
      fixed[k] = true;
    }
  }
};

}  // namespace

double SumInOrder(const double* term, std::size_t chunks, const ChunkCountsOf& counts, const ChunkBytesOf& bytes) {
  double s = 0.0;
  BinadeSteps steps;
  for (std::size_t c = 0; c < chunks; ++c) {
    const std::uint32_t* n = counts(c);
    if (s == 0.0) {
      // Zero plus zero terms stays zero; the first other term is taken as it is.
      bool onlyZeros = true;
      for (int k = 0; k < 256 && onlyZeros; ++k) onlyZeros = n[k] == 0 || term[k] == 0.0;
      if (onlyZeros) continue;
    } else if (s >= DBL_MIN && std::isfinite(s)) {  // below DBL_MIN the doubles are not u apart
      int e = 0;
      std::frexp(s, &e);
      if (e != steps.exponent) steps.Build(term, e);
      std::uint64_t total = static_cast<std::uint64_t>(std::ldexp(s, 53 - e));
      bool fixed = true;
      for (int k = 0; k < 256 && fixed && total < kBinadeEnd; ++k) {
        if (n[k] == 0) continue;
        fixed = steps.fixed[k];
        // Held at the binade's end, past which the total is not used: a
        // count times its step may pass 64 bits, and there is no wider
        // integer in the 32-bit build.
        if (steps.units[k] != 0 && n[k] > (kBinadeEnd - total) / steps.units[k]) {
          total = kBinadeEnd;
        } else {
          total += n[k] * steps.units[k];
        }
      }
      // Every partial sum of the chunk, before rounding, stays below the
      // final one plus half a unit; ending at most one unit below the end of
      // the binade keeps every addition inside it.
      if (fixed && total < kBinadeEnd) {
        s = std::ldexp(static_cast<double>(total), e - 53);
        continue;
      }
    }
    for (const std::uint8_t b : bytes(c)) s += term[b];
  }
  return s;
}

}  // namespace morlinde::pipeline
