// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fast_kernels.h"
#include "raster24.h"
#include "zoom_plan.h"

namespace morlinde::pipeline {

// One pass of a smoothing or sharpening filter, planned once per run.
// Pixels off the picture become grey; on the picture, columns whose block
// stays inside the raster run through the row kernels, and the few whose
// block crosses the raster's edge through the per-pixel sum.
struct FilterPassPlan {
  enum class Kind { Copy, Gauss, Taps };
  Kind kind = Kind::Copy;
  int n = 1;
  FilterTaps taps;  // the stage's weights, for the Gaussian's edge columns too
  AxisSpan rows;
  AxisSpan cols;
};

// The passes over the output rows and columns on the picture.
FilterPassPlan PlanSmoothPass(const ViewerState& s, AxisSpan rows, AxisSpan cols);
FilterPassPlan PlanSharpenPass(const ViewerState& s, AxisSpan rows, AxisSpan cols);

// Reads input, writes output rows [rowBegin, rowEnd).
void FilterPassRows(const FilterPassPlan& plan, const Raster24& input, Raster24& output, int rowBegin, int rowEnd);

}  // namespace morlinde::pipeline
