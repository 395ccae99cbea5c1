#include "zoom_fast.h"

#include <cstring>
#include <memory>

#include "band_runner.h"
#include "block_scratch.h"
#include "fast_kernels.h"
#include "zoom.h"

namespace morlinde::pipeline {

void ImgZoomFastRows(const ViewerState& s, const ZoomPlan& plan, const ColourShiftTables* shift, Raster24& output,
                     int rowBegin, int rowEnd) {
  const int n = plan.m.n;
  const int width = output.Width();
  const int W = s.bmp0.Width();
  const AxisSpan cols = plan.cols.span;
  const FastKernels& kernels = ActiveKernels();
  BlockScratch b;
  for (int r = rowBegin; r < rowEnd; ++r) {
    std::uint8_t* out = output.ScanLine(r);
    if (!plan.rows.span.Contains(r) || cols.begin == cols.end) {
      std::memset(out, 128, static_cast<std::size_t>(width) * 3);
      continue;
    }
    std::memset(out, 128, static_cast<std::size_t>(cols.begin) * 3);
    std::memset(out + 3 * cols.end, 128, static_cast<std::size_t>(width - cols.end) * 3);
    for (int k = 0; k < n; ++k) b.Line[k] = s.bmp0.ScanLine(plan.rows.q[static_cast<std::size_t>(r) * n + k]);

    if (plan.m.method == 0) {
      const std::uint8_t* line = b.Line[0];
      for (int c = cols.begin; c < cols.end; ++c) {
        const std::uint8_t* p = line + plan.cols.q[c];
        out[3 * c] = p[0];
        out[3 * c + 1] = p[1];
        out[3 * c + 2] = p[2];
      }
    } else {
      kernels.zoomSpan(n, b.Line, plan.rows.w.data() + static_cast<std::size_t>(r) * n, plan.cols.q.data(),
                       plan.cols.w.data(), cols.begin, plan.wideEnd, out);
      // The last source column: the per-pixel form, which never reads past
      // the pixel it asks for.
      const double sy = plan.rows.pos[r];
      for (int c = plan.wideEnd; c < cols.end; ++c) {
        std::uint8_t R, G, B;
        CnvZom(b, &R, &G, &B, plan.cols.pos[c], sy, plan.m.method, n, W);
        out[3 * c] = B;
        out[3 * c + 1] = G;
        out[3 * c + 2] = R;
      }
    }
    if (shift != nullptr) shift->ApplySpan(out, cols.begin, cols.end);
  }
}

void ImgZoomFast(const ViewerState& s, Raster24& output, int W, int H, int width, int height, int threads) {
  const ZoomPlan plan = BuildZoomPlan(s, W, H, width, height);
  std::unique_ptr<ColourShiftTables> shift;
  if (HasColourShift(s)) shift = std::make_unique<ColourShiftTables>(s);
  RunBands(threads, height,
           [&](int r0, int r1) { ImgZoomFastRows(s, plan, shift.get(), output, r0, r1); });
}

}  // namespace morlinde::pipeline
