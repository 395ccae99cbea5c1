#pragma once

#include <cstdint>

#include "raster24.h"
#include "viewer_state.h"

namespace morlinde::pipeline {

// The colour shift of the resampler with every product looked up instead of
// multiplied.  A table entry is the very product the per-pixel form computes
// (the same double multiply of the same two values), and the sums keep their
// grouping, so each pixel comes out the same.
class ColourShiftTables {
 public:
  explicit ColourShiftTables(const ViewerState& s);

  // Shifts one pixel held as blue, green, red in place.
  void Apply(std::uint8_t* bgr) const;

  // Shifts pixels [cb, ce) of one row.
  void ApplySpan(std::uint8_t* row, int cb, int ce) const;

 private:
  std::uint8_t shiftY_[256];
  std::uint8_t shiftU_[256];
  std::uint8_t shiftV_[256];
};

// Y, U and V of one pixel exactly as RgbToYuv gives them, from tables.
void RgbToYuvFast(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t* Y, std::uint8_t* U, std::uint8_t* V);

// CalcAve over any raster: the first pass counts each Y, U, V value (exact
// in integers, in any order, on both cores); the second adds the squared
// differences in pixel order, as the two-pass form does, from a table of the
// 256 possible squares per component.
void CalcAveFast(const Raster24& bmp, ViewerState& s, int threads);

}  // namespace morlinde::pipeline
