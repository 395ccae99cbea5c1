#pragma once

#include <cstdint>

namespace morlinde::pipeline {

// How the taps of a 3x3 or 5x5 filter read their products.  Rows are turned
// into doubles once per output row, multiplied by one shared weight wn;
// a tap whose weight is wn then only adds, any other tap multiplies.
enum class TapShape {
  AllShared,     // every weight equals wn (the moving averages)
  CentreOwn,     // every weight but the centre equals wn (all-direction kernels)
  EachOwn,       // weights differ; rows hold the plain byte values (wn = 1.0)
};

struct FilterTaps {
  int n = 1;
  TapShape shape = TapShape::EachOwn;
  double wn = 1.0;
  double w[25] = {};  // row-major n x n, the stage's own weights
};

// Kernels built twice from one source: for baseline x86-64 and for AVX2.
// Every lane is one output value and sees the same IEEE operations in the
// same order as the per-pixel form; no FMA is ever formed.
struct FastKernels {
  // Resampled pixels for output columns [cb, ce) of one row: lines are the n
  // block rows, wy their n weights, off and wx n byte offsets and n weights
  // per output column.  Writes 4 bytes per pixel except the last (the fourth
  // byte is the next pixel's blue, written after).
  void (*zoomSpan)(int n, const std::uint8_t* const* lines, const double* wy, const std::int32_t* off,
                   const double* wx, int cb, int ce, std::uint8_t* out);
  // Output bytes [byteBegin, byteEnd) of one row of a 3x3 or 5x5 weighted
  // filter over interleaved rows; taps reach 3 * (n / 2) bytes either side,
  // which must lie inside the rows.  scratch holds n * (byteEnd - byteBegin +
  // 6 * (n / 2) + 8) doubles.
  void (*filterSpan)(const FilterTaps& taps, const std::uint8_t* const* rows, int byteBegin, int byteEnd,
                     std::uint8_t* out, double* scratch);
  // The binomial Gaussians (n = 3 or 5) in integers; same reach as
  // filterSpan.  scratch holds byteEnd - byteBegin + 6 * (n / 2) words.
  void (*gaussSpan)(int n, const std::uint8_t* const* rows, int byteBegin, int byteEnd, std::uint8_t* out,
                    std::uint16_t* scratch);
};

const FastKernels& BaselineKernels();
const FastKernels& Avx2Kernels();

// The build the options choose (see fast_options.h).
const FastKernels& ActiveKernels();

}  // namespace morlinde::pipeline
