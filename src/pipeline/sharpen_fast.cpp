/*
 * Sharpens a raster in bands of rows: the pass is planned once up front, and each band then
 * filters its own rows from that shared plan.
 */
#include "sharpen_fast.h"

#include "band_runner.h"
#include "filter_fast.h"

namespace morlinde::pipeline {

void ImgEdgeFast(const ViewerState& s, const Raster24& input, Raster24& output, int W, int H, int width, int height,
                 int threads, RunProgress* progress) {
  const FilterPassPlan plan = PlanSharpenPass(s, W, H, width, height);
  RunBands(
      threads, height, [&](int r0, int r1) { FilterPassRows(plan, input, output, r0, r1); }, progress);
}

}  // namespace morlinde::pipeline
