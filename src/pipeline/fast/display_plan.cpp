// SPDX-License-Identifier: GPL-3.0-or-later
#include "display_plan.h"

#include <algorithm>

#include "zoom.h"

namespace morlinde::pipeline {

// Gathers one redraw's decisions into a plan; the row and column spans come first because zoom,
// smoothing and sharpening all take them.
DisplayPlan PlanDisplay(const ViewerState& s, int W, int H, int width, int height) {
  DisplayPlan plan;
  plan.width = width;
  plan.height = height;
  // Every stage shows the picture on the same output pixels.
  const AxisSpan rows = PictureSpan(height, s.ratio, s.dY, H);
  const AxisSpan cols = PictureSpan(width, s.ratio, s.dX, W);
  plan.zoom = BuildZoomPlan(s, W, H, width, height, rows, cols);
  if (HasColourShift(s)) plan.shift.emplace(s);
  // A negative AveNum counts as zero passes, which leaves plan.smooth at its default Copy kind.
  plan.smoothPasses = std::max(0, s.AveNum);
  if (plan.smoothPasses > 0) plan.smooth = PlanSmoothPass(s, rows, cols);
  plan.sharpen = PlanSharpenPass(s, rows, cols);
  return plan;
}

}  // namespace morlinde::pipeline
