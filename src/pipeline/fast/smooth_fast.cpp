// SPDX-License-Identifier: GPL-3.0-or-later
#include "smooth_fast.h"

#include <utility>

#include "band_runner.h"
#include "filter_fast.h"

namespace morlinde::pipeline {

void ImgAveFast(const DisplayPlan& plan, Raster24& input, Raster24& output, int threads, RunProgress* progress) {
  Raster24* src = &input;
  Raster24* dst = &output;
  for (int pass = 0; pass < plan.smoothPasses; ++pass) {
    RunBands(
        threads, plan.height, [&](int r0, int r1) { FilterPassRows(plan.smooth, *src, *dst, r0, r1); }, progress);
    std::swap(src, dst);
  }
  // After an odd number of passes the picture is in `output`: swap the
  // rasters' contents (both are width x height) rather than copy them.
  if (src != &input) std::swap(input, output);
}

}  // namespace morlinde::pipeline
