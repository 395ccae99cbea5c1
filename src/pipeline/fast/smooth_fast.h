// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display_plan.h"
#include "raster24.h"
#include "run_progress.h"

namespace morlinde::pipeline {

// The smoothing stage, same bytes as ImgAve, passes alternating between the
// two rasters instead of copying back.  With one pass or more the smoothed
// picture ends in `input` (as with ImgAve); `output` then holds an earlier
// pass or the same picture, which the sharpening stage overwrites anyway.
// With no pass neither raster is touched.
// With a progress, each pass counts its rows into it (see RunBands).
void ImgAveFast(const DisplayPlan& plan, Raster24& input, Raster24& output, int threads,
                RunProgress* progress = nullptr);

}  // namespace morlinde::pipeline
