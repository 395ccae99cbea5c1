// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "fast_kernels.h"
#include "methods.h"
#include "viewer_state.h"

namespace morlinde::pipeline {

// Which output indices of one axis show the picture.  The source position
// (i * 100.0) / ratio - d never decreases with i (every step is a correctly
// rounded, monotone operation), so the indices on the picture form one run
// [begin, end).
struct AxisSpan {
  int begin = 0;
  int end = 0;
  bool Contains(int i) const { return begin <= i && i < end; }
};

// The source position of output index i along one axis, in the stages' own
// grouping: the product, then the quotient, then the difference.
inline double SourcePosition(int i, int ratio, int d) {
  return (i * 100.0) / static_cast<double>(ratio) - static_cast<double>(d);
}

AxisSpan PictureSpan(int count, int ratio, int d, int limit);

// Everything the resampler needs per output column and per output row,
// worked out once per run and shared read-only by the bands.  The weights
// come from the same CalcW calls the per-pixel form makes, so they are the
// same doubles; only the loops over them changed.
struct ZoomAxis {
  AxisSpan span;
  std::vector<double> pos;      // source position per output index
  std::vector<std::int32_t> q;  // n clamped source indices per output index
  std::vector<double> w;        // n weights per output index, then 4 spare zeros for wide loads
};

// The column tables again in lane order (see ZoomLaneTable), for the kernel
// builds that put output pixels side by side.
struct ZoomLaneColumns {
  int first = 0;
  std::vector<std::int32_t> offset;
  std::vector<std::int32_t> shift;
  std::vector<double> w;
  std::vector<std::uint8_t> run;
  std::vector<std::int32_t> start;
  bool Empty() const { return offset.empty(); }
  ZoomLaneTable View() const { return {first, offset.data(), shift.data(), w.data(), run.data(), start.data()}; }
};

// The column tables again by source pixel and set (see ZoomSetTable), for
// enlargements on the kernel builds that put output pixels side by side.
struct ZoomSetColumns {
  int sets = 2;
  int groups = 0;
  int first = 0;
  int length = 0;
  int stride = 0;
  std::vector<std::int32_t> base;
  std::vector<double> w;
  std::vector<std::uint8_t> taps;
  std::vector<std::int32_t> column;
  std::vector<std::uint8_t> count;
  std::vector<std::int32_t> pick;
  bool Empty() const { return groups == 0; }
  ZoomSetTable View() const {
    return {sets,     groups,      first,         length,       stride,     base.data(),
            w.data(), taps.data(), column.data(), count.data(), pick.data()};
  }
};

struct ZoomPlan {
  MethodChoice<Interpolation> m{Interpolation::Nearest, 1};
  ZoomAxis cols;
  ZoomAxis rows;
  int W = 0;
  int H = 0;
  // Columns from here to cols.span.end read the last source column; a wide
  // load straight from the source could reach past its end there.
  int wideEnd = 0;
  // Whether source rows are worth turning into doubles once (each source
  // pixel then feeds several output pixels) rather than at every tap.
  bool convertRows = false;
  // At 100 % every pixel has the same weights (whole-pixel positions): the
  // stage is then one convolution with weights wx[j] * wy[k] over the
  // columns [uniformBegin, uniformEnd) whose block stays inside the source.
  bool uniform = false;
  // The uniform weights are exactly 1 at the pixel itself and exactly 0
  // elsewhere (bilinear, the cubic convolutions): every sum is then that
  // pixel's byte plus exact zeros, so the stage is a copy of the source
  // bytes, over the whole span (the clamped neighbours weigh 0 at the edges).
  bool uniformCopy = false;
  // Nearest neighbour whose columns read consecutive source pixels (100 %):
  // each row is then one copy of the source's bytes.
  bool nearestRun = false;
  FilterTaps uniformTaps;
  int uniformBegin = 0;
  int uniformEnd = 0;
  // Filled where the active kernel build reads it: methods other than
  // nearest neighbour, outside the 100 % convolution, on a source of two or
  // more columns.
  ZoomLaneColumns lanes;
  // Filled instead of the lane tables for enlargements where every source
  // pixel shows in at most eight output columns (see PlanSets).
  ZoomSetColumns sets;
  // Source columns [srcBegin, srcEnd) that any output pixel reads.
  int srcBegin = 0;
  int srcEnd = 0;
};

// The resampler's tables for a W x H source in a width x height area, over
// the output rows and columns on the picture (PictureSpan of each axis).
ZoomPlan BuildZoomPlan(const ViewerState& s, int W, int H, int width, int height, AxisSpan rows, AxisSpan cols);

}  // namespace morlinde::pipeline
