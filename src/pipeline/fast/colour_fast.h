// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "raster24.h"
#include "viewer_state.h"

namespace morlinde::pipeline {

// The colour shift of the resampler over a row: the conversions run in the
// row kernels, and the shift of each component, which depends only on its
// byte, is a table of the 256 results of the per-pixel formula.
class ColourShiftTables {
 public:
  explicit ColourShiftTables(const ViewerState& s);

  // Shifts pixels [cb, ce) of one row (blue, green, red bytes) in place.
  void ApplySpan(std::uint8_t* row, int cb, int ce) const;

 private:
  std::uint8_t shiftY_[256];
  std::uint8_t shiftU_[256];
  std::uint8_t shiftV_[256];
};

// CalcAve over any raster, to the same bits as the two-pass form: the Y, U
// and V bytes of each chunk of pixels counted on `threads` cores, then the
// sums taken from the counts (ave_counts.h).  A raster without pixels zeroes
// the six values, as the two-pass form does.
void CalcAveFast(const Raster24& bmp, ViewerState& s, int threads);

}  // namespace morlinde::pipeline
