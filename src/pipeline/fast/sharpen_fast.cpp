// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharpen_fast.h"

#include "band_runner.h"
#include "filter_fast.h"

namespace morlinde::pipeline {

// Sharpens in a single pass over bands of rows, so unlike the smoothing stage it needs no raster
// swap.
void ImgEdgeFast(const DisplayPlan& plan, const Raster24& input, Raster24& output, int threads, RunProgress* progress) {
  // Bands capture locals by reference, so RunBands must finish them before returning.
  RunBands(
      threads, plan.height, [&](int r0, int r1) { FilterPassRows(plan.sharpen, input, output, r0, r1); }, progress);
}

}  // namespace morlinde::pipeline
