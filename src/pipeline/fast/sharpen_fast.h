// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display_plan.h"
#include "raster24.h"
#include "run_progress.h"

namespace morlinde::pipeline {

// The sharpening stage, same bytes as ImgEdge: reads input, writes every
// pixel of output.
// With a progress, the rows are counted into it (see RunBands).
void ImgEdgeFast(const DisplayPlan& plan, const Raster24& input, Raster24& output, int threads,
                 RunProgress* progress = nullptr);

}  // namespace morlinde::pipeline
