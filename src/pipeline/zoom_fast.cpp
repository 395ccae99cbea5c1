/*
 * Resamples the source picture into the output in bands of rows, using positions, indices and
 * weights worked out beforehand in a ZoomPlan. ImgZoomFast builds the plan and, if needed, the
 * colour tables once; the bands share them through ImgZoomFastRows, which keeps its own scratch
 * block. A row on the picture is greyed at both sides, then filled by one of five paths: a plain
 * copy, the shared-weight filter of a uniform plan, the lane kernel, the kernel on converted rows,
 * or the byte kernel with a per-pixel tail. The colour shift comes last and touches only the
 * picture's columns.
 */
#include "zoom_fast.h"

#include <cstring>
#include <memory>
#include <vector>

#include "band_runner.h"
#include "block_scratch.h"
#include "fast_kernels.h"
#include "product_ring.h"
#include "zoom.h"

namespace morlinde::pipeline {

namespace {

// Source rows turned into doubles, kept while consecutive output rows need
// them.  The rows of one output row lie within six consecutive indices, so
// eight slots chosen by index never evict a row still in use.
class ConvertedRows {
 public:
  ConvertedRows(const ZoomPlan& plan, const Raster24& src, const FastKernels& kernels)
      : plan_(plan), src_(src), kernels_(kernels) {
    // One buffer per thread, reused from run to run and never shrunk. Two ConvertedRows alive on
    // the same thread would share it and overwrite each other's rows.
    thread_local std::vector<double> storage;
    const std::size_t rowDoubles = static_cast<std::size_t>(plan.W) * 4;
    if (storage.size() < rowDoubles * kSlots) storage.resize(rowDoubles * kSlots);
    for (int i = 0; i < kSlots; ++i) {
      slot_[i] = storage.data() + rowDoubles * i;
      // No source row has index -1, so what an earlier run left in the storage is not taken for a
      // converted row.
      tag_[i] = -1;
    }
  }

  const double* Row(int q) {
    // Source rows 9..14 fall into slots 1..6; row 17 would later replace row 9 in slot 1.
    const int i = q % kSlots;
    if (tag_[i] != q) {
      kernels_.convertRow(src_.ScanLine(q), plan_.srcBegin, plan_.srcEnd, plan_.W, slot_[i]);
      tag_[i] = q;
    }
    return slot_[i];
  }

 private:
  static constexpr int kSlots = 8;
  const ZoomPlan& plan_;
  const Raster24& src_;
  const FastKernels& kernels_;
  double* slot_[kSlots];
  int tag_[kSlots];
};

}  // namespace

void ImgZoomFastRows(const ViewerState& s, const ZoomPlan& plan, const ColourShiftTables* shift, Raster24& output,
                     int rowBegin, int rowEnd) {
  const int n = plan.m.n;
  const int width = output.Width();
  const AxisSpan cols = plan.cols.span;
  const FastKernels& kernels = ActiveKernels();
  BlockScratch b;
  // A build with pixels side by side reads the source bytes straight, at
  // every column; converting rows to doubles first would only add work.
  const bool sideBySide = kernels.zoomSpanLanes != nullptr && !plan.lanes.Empty();
  const ZoomLaneTable laneTable = plan.lanes.View();
  std::unique_ptr<ConvertedRows> converted;
  if (plan.convertRows && !plan.uniform && !sideBySide) {
    converted = std::make_unique<ConvertedRows>(plan, s.bmp0, kernels);
  }
  // At 100 % the taps of the first interior column start n / 2 - 1 source
  // pixels left of its own.
  std::unique_ptr<ProductRing> uniformRing;
  if (plan.uniform && plan.uniformBegin < plan.uniformEnd) {
    const int first = static_cast<int>(plan.cols.pos[plan.uniformBegin]) - (n / 2 - 1);
    // Both numbers count bytes, three per pixel: 100 interior columns with n = 4 touch 103 source
    // pixels, hence 309.
    uniformRing =
        std::make_unique<ProductRing>(kernels, 3 * first, 3 * (plan.uniformEnd - plan.uniformBegin + n - 1), 1.0);
  }
  const double* rows[6] = {};
  for (int r = rowBegin; r < rowEnd; ++r) {
    std::uint8_t* out = output.ScanLine(r);
    if (!plan.rows.span.Contains(r) || cols.begin == cols.end) {
      std::memset(out, 128, static_cast<std::size_t>(width) * 3);
      continue;
    }
    std::memset(out, 128, static_cast<std::size_t>(cols.begin) * 3);
    std::memset(out + 3 * cols.end, 128, static_cast<std::size_t>(width - cols.end) * 3);
    const std::int32_t* qy = plan.rows.q.data() + static_cast<std::size_t>(r) * n;
    for (int k = 0; k < n; ++k) b.Line[k] = s.bmp0.ScanLine(qy[k]);
    const double* wy = plan.rows.w.data() + static_cast<std::size_t>(r) * n;

    if (plan.m.method == 0) {
      const std::uint8_t* line = b.Line[0];
      for (int c = cols.begin; c < cols.end; ++c) {
        // cols.q already holds byte offsets, and indexing it by c alone relies on one tap per
        // column. Source and output both store B, G, R, so the bytes copy straight across.
        const std::uint8_t* p = line + 3 * plan.cols.q[c];
        out[3 * c] = p[0];
        out[3 * c + 1] = p[1];
        out[3 * c + 2] = p[2];
      }
    } else if (plan.uniform) {
      const int ub = plan.uniformBegin, ue = plan.uniformEnd;
      if (ub < ue) {
        const double* rowProducts[6];
        for (int k = 0; k < n; ++k) rowProducts[k] = uniformRing->Row(b.Line[k], qy[k]);
        kernels.filterRows(plan.uniformTaps, rowProducts, nullptr, 3 * (ue - ub), out + 3 * ub);
      }
      const double sy = plan.rows.pos[r];
      // Steps over the interior already written: with columns 10..19 and an interior of 12..17 it
      // visits 10, 11, 18 and 19. The jump needs a column before ub; the test inside the loop
      // covers an interior that starts at cols.begin.
      for (int c = cols.begin; c < cols.end; c = c + 1 == ub ? ue : c + 1) {
        if (c >= ub && c < ue) continue;
        std::uint8_t R, G, B;
        CnvZom(b, &R, &G, &B, plan.cols.pos[c], sy, plan.m.method, n, plan.W);
        out[3 * c] = B;
        out[3 * c + 1] = G;
        out[3 * c + 2] = R;
      }
    } else if (sideBySide) {
      kernels.zoomSpanLanes(n, b.Line, wy, laneTable, cols.begin, cols.end, out);
    } else if (converted) {
      for (int k = 0; k < n; ++k) rows[k] = converted->Row(qy[k]);
      kernels.zoomSpanRows(n, rows, wy, plan.cols.q.data(), plan.cols.w.data(), cols.begin, cols.end, out);
    } else {
      kernels.zoomSpan(n, b.Line, wy, plan.cols.q.data(), plan.cols.w.data(), cols.begin, plan.wideEnd, out);
      // The last source column: the per-pixel form, which never reads past
      // the pixel it asks for.
      const double sy = plan.rows.pos[r];
      for (int c = plan.wideEnd; c < cols.end; ++c) {
        std::uint8_t R, G, B;
        CnvZom(b, &R, &G, &B, plan.cols.pos[c], sy, plan.m.method, n, plan.W);
        out[3 * c] = B;
        out[3 * c + 1] = G;
        out[3 * c + 2] = R;
      }
    }
    // The grey outside the span stays at 128, unshifted, as in ImgZoomRows.
    if (shift != nullptr) shift->ApplySpan(out, cols.begin, cols.end);
  }
}

void ImgZoomFast(const ViewerState& s, Raster24& output, int W, int H, int width, int height, int threads,
                 RunProgress* progress) {
  const ZoomPlan plan = BuildZoomPlan(s, W, H, width, height);
  std::unique_ptr<ColourShiftTables> shift;
  // Stays null when all three coefficients are 0, and the bands then skip the shift.
  if (HasColourShift(s)) shift = std::make_unique<ColourShiftTables>(s);
  RunBands(
      threads, height, [&](int r0, int r1) { ImgZoomFastRows(s, plan, shift.get(), output, r0, r1); }, progress);
}

}  // namespace morlinde::pipeline
