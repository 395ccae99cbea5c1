// SPDX-License-Identifier: GPL-3.0-or-later
#include "zoom_fast.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "band_runner.h"
#include "block_scratch.h"
#include "fast_kernels.h"
#include "row_ring.h"
#include "zoom.h"

namespace morlinde::pipeline {
namespace {

// Source rows as planes of doubles for the enlargement by source pixel
// (see ZoomSetTable), eight slots chosen by row index as in RowRing.  A run
// with progress hands a thread its rows a few at a time; the slots stay with
// the thread, tagged with the run, so that the next piece of the same run
// finds the rows the last one converted instead of converting them again.
class PlaneRows {
 public:
  // Slots for run `run` (0: a run of its own), each of `doubles` doubles.
  void Start(std::uint64_t run, std::size_t doubles) {
    if (run != 0 && run == run_ && doubles == doubles_) return;
    run_ = run;
    doubles_ = doubles;
    stride_ = (doubles + 7) / 8 * 8 + 8;  // whole cache lines apart
    if (storage_.size() < stride_ * kSlots + 8) storage_.resize(stride_ * kSlots + 8);
    const auto misalign = reinterpret_cast<std::uintptr_t>(storage_.data()) % 64;
    base_ = storage_.data() + (misalign ? (64 - misalign) / sizeof(double) : 0);
    for (int& t : tag_) t = -1;
  }
  template <class Make>
  const double* Row(const std::uint8_t* line, int q, const Make& make) {
    const int i = q % kSlots;
    double* slot = base_ + stride_ * static_cast<std::size_t>(i);
    if (tag_[i] != q) {
      make(line, slot);
      tag_[i] = q;
    }
    return slot;
  }

 private:
  static constexpr int kSlots = 8;
  std::uint64_t run_ = 0;
  std::size_t doubles_ = 0;
  std::size_t stride_ = 0;
  std::vector<double> storage_;
  double* base_ = nullptr;
  int tag_[kSlots] = {};
};

PlaneRows& ThreadPlaneRows() {
  thread_local PlaneRows rows;
  return rows;
}

void ZoomRows(const ZoomPlan& plan, const ColourShiftTables* shift, const Raster24& source, Raster24& output,
              int rowBegin, int rowEnd, std::uint64_t run) {
  const int n = plan.m.n;
  const int width = output.Width();
  const AxisSpan cols = plan.cols.span;
  const FastKernels& kernels = ActiveKernels();
  BlockScratch b;
  // A build with pixels side by side reads the source bytes straight, at
  // every column; converting rows to doubles first would only add work.
  const bool sideBySide = kernels.zoomSpanLanes != nullptr && !plan.lanes.Empty();
  const ZoomLaneTable laneTable = plan.lanes.View();
  // Source rows as doubles, four a pixel.
  const auto convert = [&kernels, &plan](const std::uint8_t* line, double* slot) {
    kernels.convertRow(line, plan.srcBegin, plan.srcEnd, plan.W, slot);
  };
  // Enlargement by source pixel: source rows as three planes of doubles,
  // made once per band and shared by the output rows that read them.
  const bool bySets = kernels.zoomSets != nullptr && !plan.sets.Empty();
  const ZoomSetTable setTable = plan.sets.View();
  const auto planes = [&kernels, &setTable, W = plan.W](const std::uint8_t* line, double* slot) {
    kernels.zoomSetsRow(line, W, setTable, slot);
  };
  PlaneRows& planeRows = ThreadPlaneRows();
  if (bySets) planeRows.Start(run, static_cast<std::size_t>(setTable.stride) * 3);
  std::optional<RowRing<decltype(convert)>> converted;
  if (plan.convertRows && !plan.uniform && !sideBySide && !bySets)
    converted.emplace(static_cast<std::size_t>(plan.W) * 4, convert);
  // At 100 % the taps of the first interior column start n / 2 - 1 source
  // pixels left of its own; the uniform taps read plain byte values.
  const bool uniformSpan = plan.uniform && !plan.uniformCopy && plan.uniformBegin < plan.uniformEnd;
  const int uniformByte = uniformSpan ? 3 * (static_cast<int>(plan.cols.pos[plan.uniformBegin]) - (n / 2 - 1)) : 0;
  const int uniformBytes = uniformSpan ? 3 * (plan.uniformEnd - plan.uniformBegin + n - 1) : 0;
  const auto bytes = [&kernels, uniformByte, uniformBytes](const std::uint8_t* line, double* slot) {
    kernels.scaleRow(line + uniformByte, uniformBytes, 1.0, slot);
  };
  std::optional<RowRing<decltype(bytes)>> uniformRing;
  if (uniformSpan) uniformRing.emplace(static_cast<std::size_t>(uniformBytes), bytes);
  const double* rows[6] = {};
  for (int r = rowBegin; r < rowEnd; ++r) {
    std::uint8_t* out = output.ScanLine(r);
    if (!plan.rows.span.Contains(r) || cols.begin == cols.end) {
      std::memset(out, 128, static_cast<std::size_t>(width) * 3);
      continue;
    }
    const std::int32_t* qy = plan.rows.q.data() + static_cast<std::size_t>(r) * n;
    if (plan.m.method == Interpolation::Nearest && r > rowBegin && plan.rows.span.Contains(r - 1) && qy[-1] == qy[0]) {
      // The row before read the same source row: same bytes, shifted already.
      std::memcpy(out, output.ScanLine(r - 1), static_cast<std::size_t>(width) * 3);
      continue;
    }
    std::memset(out, 128, static_cast<std::size_t>(cols.begin) * 3);
    std::memset(out + 3 * cols.end, 128, static_cast<std::size_t>(width - cols.end) * 3);
    for (int k = 0; k < n; ++k) b.Line[k] = source.ScanLine(qy[k]);
    const double* wy = plan.rows.w.data() + static_cast<std::size_t>(r) * n;

    // Columns whose blocks reach past the picture's edge or its last column:
    // the per-pixel form, which never reads past the pixel it asks for.
    const auto perPixel = [&](int from, int to) {
      const double sy = plan.rows.pos[r];
      for (int c = from; c < to; ++c) {
        std::uint8_t R, G, B;
        CnvZom(b, &R, &G, &B, plan.cols.pos[c], sy, plan.m.method, n, plan.W);
        out[3 * c] = B;
        out[3 * c + 1] = G;
        out[3 * c + 2] = R;
      }
    };
    if (plan.m.method == Interpolation::Nearest) {
      const std::uint8_t* line = b.Line[0];
      if (plan.nearestRun) {
        std::memcpy(out + 3 * cols.begin, line + 3 * static_cast<std::ptrdiff_t>(plan.cols.q[cols.begin]),
                    static_cast<std::size_t>(cols.end - cols.begin) * 3);
      } else {
        // Four bytes a pixel, the fourth overwritten by the next pixel, while
        // both the source pixel and the output pixel have one after them.
        const int wide = std::min(plan.wideEnd, cols.end - 1);
        int c = cols.begin;
        for (; c < wide; ++c) std::memcpy(out + 3 * c, line + 3 * plan.cols.q[c], 4);
        for (; c < cols.end; ++c) {
          const std::uint8_t* p = line + 3 * plan.cols.q[c];
          out[3 * c] = p[0];
          out[3 * c + 1] = p[1];
          out[3 * c + 2] = p[2];
        }
      }
    } else if (plan.uniform) {
      const int ub = plan.uniformBegin, ue = plan.uniformEnd;
      if (plan.uniformCopy) {
        // The pixel's own row and column: its bytes, as the sums give them.
        const std::uint8_t* own = b.Line[n / 2 - 1] + 3 * static_cast<std::ptrdiff_t>(plan.cols.pos[ub]);
        std::memcpy(out + 3 * ub, own, static_cast<std::size_t>(ue - ub) * 3);
      } else if (ub < ue) {
        const double* rowProducts[6];
        for (int k = 0; k < n; ++k) rowProducts[k] = uniformRing->Row(b.Line[k], qy[k]);
        kernels.filterRows(plan.uniformTaps, rowProducts, nullptr, 3 * (ue - ub), out + 3 * ub);
      }
      // The columns either side of the span (the whole row when ub == ue).
      perPixel(cols.begin, ub);
      perPixel(ue, cols.end);
    } else if (bySets) {
      for (int k = 0; k < n; ++k) rows[k] = planeRows.Row(b.Line[k], qy[k], planes);
      // The source row after the block's is the next one to convert; asking
      // for it now hides its trip from memory behind this row's sums.
      if (qy[n - 1] + 1 < plan.H) {
        const std::uint8_t* next = source.ScanLine(qy[n - 1] + 1);
        for (int i = 3 * plan.srcBegin; i < 3 * plan.srcEnd; i += 64) __builtin_prefetch(next + i);
      }
      kernels.zoomSets(n, rows, wy, setTable, out);
    } else if (sideBySide) {
      kernels.zoomSpanLanes(n, b.Line, wy, laneTable, cols.begin, cols.end, out);
    } else if (converted) {
      for (int k = 0; k < n; ++k) rows[k] = converted->Row(b.Line[k], qy[k]);
      kernels.zoomSpanRows(n, rows, wy, plan.cols.q.data(), plan.cols.w.data(), cols.begin, cols.end, out);
    } else {
      kernels.zoomSpan(n, b.Line, wy, plan.cols.q.data(), plan.cols.w.data(), cols.begin, plan.wideEnd, out);
      perPixel(plan.wideEnd, cols.end);
    }
    if (shift != nullptr) shift->ApplySpan(out, cols.begin, cols.end);
  }
}

}  // namespace

void ImgZoomFastRows(const ZoomPlan& plan, const ColourShiftTables* shift, const Raster24& source, Raster24& output,
                     int rowBegin, int rowEnd) {
  ZoomRows(plan, shift, source, output, rowBegin, rowEnd, 0);
}

void ImgZoomFast(const DisplayPlan& plan, const Raster24& source, Raster24& output, int threads,
                 RunProgress* progress) {
  const ColourShiftTables* shift = plan.shift ? &*plan.shift : nullptr;
  // Every run a number of its own, for the converted rows its pieces share.
  static std::atomic<std::uint64_t> runs{0};
  const std::uint64_t run = runs.fetch_add(1, std::memory_order_relaxed) + 1;
  RunBands(
      threads, plan.height, [&](int r0, int r1) { ZoomRows(plan.zoom, shift, source, output, r0, r1, run); }, progress);
}

}  // namespace morlinde::pipeline
