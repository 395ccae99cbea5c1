// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour_fast.h"
#include "display_plan.h"
#include "raster24.h"
#include "run_progress.h"
#include "viewer_state.h"
#include "zoom_plan.h"

namespace morlinde::pipeline {

// ImgZoom over output rows [rowBegin, rowEnd) from a plan built for this
// run; shift is null when all three colour coefficients are exactly 0.0.
void ImgZoomFastRows(const ZoomPlan& plan, const ColourShiftTables* shift, const Raster24& source, Raster24& output,
                     int rowBegin, int rowEnd);

// The whole resampling stage of the plan from source (W x H of the plan) on
// `threads` bands; same bytes as ImgZoom.  With a progress, the rows are
// counted into it (see RunBands).
void ImgZoomFast(const DisplayPlan& plan, const Raster24& source, Raster24& output, int threads,
                 RunProgress* progress = nullptr);

}  // namespace morlinde::pipeline
