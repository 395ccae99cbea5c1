// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "colour_fast.h"
#include "filter_fast.h"
#include "viewer_state.h"
#include "zoom_plan.h"

namespace morlinde::pipeline {

// What one redraw works out from the state before it touches a pixel, once:
// the resampler's tables, the colour shift, and the smoothing and
// sharpening passes, all over the same output pixels on the picture.  The
// fast stages take it with their rasters; the reference stages keep reading
// the state.
struct DisplayPlan {
  int width = 0;  // the image area
  int height = 0;
  ZoomPlan zoom;
  std::optional<ColourShiftTables> shift;  // none when the three coefficients are exactly 0.0
  int smoothPasses = 0;
  FilterPassPlan smooth;  // planned only when there are passes
  FilterPassPlan sharpen;
};

// The plan for a W x H source shown in a width x height area with the
// state's ratio, offsets, modes and coefficients.
DisplayPlan PlanDisplay(const ViewerState& s, int W, int H, int width, int height);

}  // namespace morlinde::pipeline
