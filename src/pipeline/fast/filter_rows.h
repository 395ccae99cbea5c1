// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "block_scratch.h"
#include "raster24.h"
#include "smooth.h"
#include "viewer_state.h"

namespace morlinde::pipeline {

// The row walk both block filters share: output rows [rowBegin, rowEnd) of
// an n x n filter.  A pixel whose source position lies on the picture gets
// pixel(b, column, &R, &G, &B) with Line[0..n-1] set for its row; every other
// pixel is written grey, never filtered.
template <typename PixelFn>
void FilterRows(const ViewerState& s, const Raster24& input, Raster24& output, int W, int H, int width, int height,
                int n, int rowBegin, int rowEnd, PixelFn pixel) {
  BlockScratch b;
  for (int r = rowBegin; r < rowEnd; ++r) {
    std::uint8_t* out = output.ScanLine(r);
    const double y = (r * 100.0) / static_cast<double>(s.ratio) - static_cast<double>(s.dY);
    const bool rowOn = 0.0 <= y && y < H;
    if (rowOn) SetFilterRows(b, input, r, n, height);
    for (int c = 0; c < width; ++c) {
      const double x = (c * 100.0) / static_cast<double>(s.ratio) - static_cast<double>(s.dX);
      if (rowOn && 0.0 <= x && x < W) {
        std::uint8_t R, G, B;
        pixel(b, c, &R, &G, &B);
        out[3 * c] = B;
        out[3 * c + 1] = G;
        out[3 * c + 2] = R;
      } else {
        out[3 * c] = out[3 * c + 1] = out[3 * c + 2] = 128;
      }
    }
  }
}

}  // namespace morlinde::pipeline
