#pragma once

#include <cstdint>
#include <vector>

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
  std::vector<std::int32_t> q;  // n clamped source indices per output index (columns: byte offsets 3q)
  std::vector<double> w;        // n weights per output index (unused for the nearest pixel)
};

struct ZoomPlan {
  MethodChoice m{0, 1};
  ZoomAxis cols;
  ZoomAxis rows;
  // Columns from here to cols.span.end read the last source column; a wide
  // load there could reach past the end of the source, so they take the
  // per-pixel path.
  int wideEnd = 0;
};

ZoomPlan BuildZoomPlan(const ViewerState& s, int W, int H, int width, int height);

}  // namespace morlinde::pipeline
