#pragma once

#include "raster24.h"
#include "run_progress.h"
#include "viewer_state.h"

namespace morlinde::pipeline {

// The sharpening stage, same bytes as ImgEdge: reads input, writes every
// pixel of output.
// With a progress, the rows are counted into it (see RunBands).
void ImgEdgeFast(const ViewerState& s, const Raster24& input, Raster24& output, int W, int H, int width, int height,
                 int threads, RunProgress* progress = nullptr);

}  // namespace morlinde::pipeline
