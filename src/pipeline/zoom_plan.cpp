/*
 * Works out which source pixels each output column and row reads, and with which weights.
 * BuildZoomPlan runs BuildAxis once per axis; that asks PictureSpan for the indices on the picture
 * and fills in only those, leaving the other entries zero. The end of the columns open to wide
 * loads is then derived from the finished column table.
 */
#include "zoom_plan.h"

#include <algorithm>
#include <cmath>

#include "kernels.h"

namespace morlinde::pipeline {

AxisSpan PictureSpan(int count, int ratio, int d, int limit) {
  AxisSpan span;
  int i = 0;
  while (i < count) {
    const double p = SourcePosition(i, ratio, d);
    if (0.0 <= p && p < limit) break;
    ++i;
  }
  span.begin = span.end = i;
  // With count 1000, ratio 200, d 100 and limit 300 the position is i / 2 - 100, which gives [200,
  // 800). If no index qualifies, both ends equal count.
  while (span.end < count) {
    const double p = SourcePosition(span.end, ratio, d);
    if (!(0.0 <= p && p < limit)) break;
    ++span.end;
  }
  return span;
}

namespace {

void BuildAxis(ZoomAxis& axis, const MethodChoice& m, int count, int ratio, int d, int limit, int scale) {
  const int n = m.n;
  axis.span = PictureSpan(count, ratio, d, limit);
  axis.pos.assign(count, 0.0);
  axis.q.assign(static_cast<std::size_t>(count) * n, 0);
  axis.w.assign(static_cast<std::size_t>(count) * n, 0.0);
  for (int i = axis.span.begin; i < axis.span.end; ++i) {
    const double p = SourcePosition(i, ratio, d);
    const int p0 = static_cast<int>(p);
    axis.pos[i] = p;
    for (int k = 0; k < n; ++k) {
      const int unclamped = m.method == 0 ? p0 : p0 + k + 1 - n / 2;
      axis.q[static_cast<std::size_t>(i) * n + k] = scale * std::clamp(unclamped, 0, limit - 1);
      if (m.method != 0) {
        axis.w[static_cast<std::size_t>(i) * n + k] =
            CalcW(m.method, n, std::fabs(static_cast<double>(unclamped) - p));
      }
    }
  }
}

}  // namespace

ZoomPlan BuildZoomPlan(const ViewerState& s, int W, int H, int width, int height) {
  ZoomPlan plan;
  plan.m = LookupHokan(s.Hokan);
  BuildAxis(plan.cols, plan.m, width, s.ratio, s.dX, W, 3);
  BuildAxis(plan.rows, plan.m, height, s.ratio, s.dY, H, 1);
  const int n = plan.m.n;
  plan.wideEnd = plan.cols.span.begin;
  // The last of a column's n taps is its rightmost, so testing it alone is enough; W = 100 stops
  // at byte offset 297.
  while (plan.wideEnd < plan.cols.span.end &&
         plan.cols.q[static_cast<std::size_t>(plan.wideEnd) * n + (n - 1)] < 3 * (W - 1)) {
    ++plan.wideEnd;
  }
  return plan;
}

}  // namespace morlinde::pipeline
