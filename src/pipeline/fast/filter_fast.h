// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fast_kernels.h"
#include "raster24.h"
#include "zoom_plan.h"

namespace morlinde::pipeline {

// One pass of a smoothing or sharpening filter, planned once per run.
// Pixels off the picture become grey; on the picture, columns whose block
// stays inside the raster run through the row kernels, and the few whose
// block crosses the raster's edge through the stage's own per-pixel form.
struct FilterPassPlan {
  enum class Kind { Copy, Gauss, Taps };
  Kind kind = Kind::Copy;
  Smoothing smoothing = Smoothing::None;
  Sharpening sharpening = Sharpening::None;
  int n = 1;
  bool sharpen = false;  // which per-pixel form the edge columns use
  double c = 0.0;        // sharpening strength
  FilterTaps taps;
  AxisSpan rows;
  AxisSpan cols;
};

// The passes over the output rows and columns on the picture.
FilterPassPlan PlanSmoothPass(const ViewerState& s, AxisSpan rows, AxisSpan cols);
FilterPassPlan PlanSharpenPass(const ViewerState& s, AxisSpan rows, AxisSpan cols);

// Reads input, writes output rows [rowBegin, rowEnd).
void FilterPassRows(const FilterPassPlan& plan, const Raster24& input, Raster24& output, int rowBegin, int rowEnd);

}  // namespace morlinde::pipeline
