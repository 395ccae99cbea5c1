// SPDX-License-Identifier: GPL-3.0-or-later
#include "zoom_plan.h"

#include <algorithm>
#include <bit>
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
  while (span.end < count) {
    const double p = SourcePosition(span.end, ratio, d);
    if (!(0.0 <= p && p < limit)) break;
    ++span.end;
  }
  return span;
}

namespace {

void BuildAxis(ZoomAxis& axis, const MethodChoice<Interpolation>& m, AxisSpan span, int count, int ratio, int d,
               int limit) {
  const int n = m.n;
  axis.span = span;
  axis.pos.assign(count, 0.0);
  axis.q.assign(static_cast<std::size_t>(count) * n, 0);
  axis.w.assign(static_cast<std::size_t>(count) * n + 4, 0.0);
  for (int i = axis.span.begin; i < axis.span.end; ++i) {
    const double p = SourcePosition(i, ratio, d);
    const int p0 = static_cast<int>(p);
    axis.pos[i] = p;
    for (int k = 0; k < n; ++k) {
      const int unclamped = m.method == Interpolation::Nearest ? p0 : p0 + k + 1 - n / 2;
      axis.q[static_cast<std::size_t>(i) * n + k] = std::clamp(unclamped, 0, limit - 1);
      if (m.method != Interpolation::Nearest) {
        axis.w[static_cast<std::size_t>(i) * n + k] = CalcW(m.method, n, std::fabs(static_cast<double>(unclamped) - p));
      }
    }
  }
}

// Whether every on-picture index of the axis has bit for bit the weights of
// the first.
bool SameWeightsEverywhere(const ZoomAxis& axis, int n) {
  const double* first = axis.w.data() + static_cast<std::size_t>(axis.span.begin) * n;
  for (int i = axis.span.begin + 1; i < axis.span.end; ++i) {
    const double* w = axis.w.data() + static_cast<std::size_t>(i) * n;
    for (int k = 0; k < n; ++k) {
      if (std::bit_cast<std::uint64_t>(w[k]) != std::bit_cast<std::uint64_t>(first[k])) return false;
    }
  }
  return true;
}

void PlanUniform(ZoomPlan& plan, int ratio) {
  const int n = plan.m.n;
  const AxisSpan& cols = plan.cols.span;
  const AxisSpan& rows = plan.rows.span;
  if (ratio != 100 || plan.m.method == Interpolation::Nearest || cols.begin == cols.end || rows.begin == rows.end)
    return;
  if (!SameWeightsEverywhere(plan.cols, n) || !SameWeightsEverywhere(plan.rows, n)) return;
  plan.uniform = true;
  FilterTaps& t = plan.uniformTaps;
  t.n = n;
  t.shape = TapShape::EachOwn;
  t.wn = 1.0;
  const double* wx = plan.cols.w.data() + static_cast<std::size_t>(cols.begin) * n;
  const double* wy = plan.rows.w.data() + static_cast<std::size_t>(rows.begin) * n;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) t.w[k * n + j] = wx[j] * wy[k];  // w = wx * wy, as per pixel
  const int centre = (n / 2 - 1) * n + (n / 2 - 1);
  plan.uniformCopy = true;
  for (int i = 0; i < n * n; ++i) plan.uniformCopy = plan.uniformCopy && t.w[i] == (i == centre ? 1.0 : 0.0);
  if (plan.uniformCopy) {
    plan.uniformBegin = cols.begin;
    plan.uniformEnd = cols.end;
    return;
  }
  // Source column of output column c is c - dX here, one more per column.
  int c = cols.begin;
  while (c < cols.end && static_cast<int>(plan.cols.pos[c]) - (n / 2 - 1) < 0) ++c;
  plan.uniformBegin = c;
  while (c < cols.end && static_cast<int>(plan.cols.pos[c]) + n / 2 <= plan.W - 1) ++c;
  plan.uniformEnd = c;
}

// The on-picture columns regrouped by lane; a group's lanes past the span
// read offset 0 with weight 0, so every read of a full group stays inside
// the row.
void PlanLanes(ZoomPlan& plan) {
  const int n = plan.m.n;
  const AxisSpan& cols = plan.cols.span;
  if (plan.m.method == Interpolation::Nearest || plan.uniform || plan.W < 2 || cols.begin == cols.end) return;
  if (ActiveKernels().zoomSpanLanes == nullptr) return;  // only the side-by-side build reads them
  constexpr int L = ZoomLaneTable::kLanes;
  ZoomLaneColumns& t = plan.lanes;
  const int groups = (cols.end - cols.begin + L - 1) / L;
  const std::size_t entries = static_cast<std::size_t>(groups) * n * L;
  t.first = cols.begin;
  t.offset.assign(entries, 0);
  t.shift.assign(entries, 0);
  t.w.assign(entries, 0.0);
  for (int c = cols.begin; c < cols.end; ++c) {
    const int g = (c - cols.begin) / L, lane = (c - cols.begin) % L;
    for (int j = 0; j < n; ++j) {
      const std::size_t from = static_cast<std::size_t>(c) * n + j;
      const std::size_t to = (static_cast<std::size_t>(g) * n + j) * L + lane;
      const std::int32_t q = plan.cols.q[from];
      const bool last = q == plan.W - 1;
      t.offset[to] = 3 * q - (last ? 1 : 0);
      t.shift[to] = last ? 8 : 0;
      t.w[to] = plan.cols.w[from];
    }
  }
  // The 16-byte reads of a run: taps [0, 4) from its start, for six taps
  // also taps [4, 6) from 12 bytes on.
  const int lastRead = (n > 4 ? 12 : 0) + 16;
  t.run.assign(groups, 0);
  t.start.assign(static_cast<std::size_t>(groups) * L, 0);
  for (int g = 0; g < groups; ++g) {
    const int c0 = cols.begin + g * L;
    const int c1 = std::min(c0 + L, cols.end);
    bool run = true;
    for (int c = c0; c < c1 && run; ++c) {
      const std::int32_t* q = plan.cols.q.data() + static_cast<std::size_t>(c) * n;
      for (int j = 1; j < n; ++j) run = run && q[j] == q[0] + j;
      run = run && 3 * q[0] + lastRead <= 3 * plan.W;
    }
    t.run[g] = run ? 1 : 0;
    for (int lane = 0; lane < L; ++lane) {
      const int c = c0 + lane < c1 ? c0 + lane : c0;
      t.start[static_cast<std::size_t>(g) * L + lane] = 3 * plan.cols.q[static_cast<std::size_t>(c) * n];
    }
  }
}

// Enlargement by source pixel: lane p of group g is source pixel
// x0 + 8 g + p, and its i-th output column (in column order) belongs to set
// i.  Positions never decrease, so the columns of one source pixel are
// consecutive and so are the columns of a group.
void PlanSets(ZoomPlan& plan, int ratio) {
  const int n = plan.m.n;
  const AxisSpan& cols = plan.cols.span;
  if (plan.m.method == Interpolation::Nearest || plan.uniform || cols.begin == cols.end || ratio <= 100) return;
  if (ActiveKernels().zoomSets == nullptr) return;
  constexpr int L = ZoomSetTable::kLanes;
  const int x0 = static_cast<int>(plan.cols.pos[cols.begin]);
  const int pixels = static_cast<int>(plan.cols.pos[cols.end - 1]) - x0 + 1;
  std::vector<int> firstColumn(pixels, 0), columns(pixels, 0);
  for (int c = cols.begin; c < cols.end; ++c) {
    const int x = static_cast<int>(plan.cols.pos[c]) - x0;
    if (columns[x]++ == 0) firstColumn[x] = c;
  }
  int most = 0;
  for (int k : columns) {
    if (k == 0) return;  // a source pixel between two columns: not an enlargement
    most = std::max(most, k);
  }
  if (most > 8) return;
  ZoomSetColumns& t = plan.sets;
  t.sets = most <= 2 ? 2 : most <= 4 ? 4 : 8;
  t.groups = (pixels + L - 1) / L;
  // Element u of a converted row is source pixel first + u (clamped): lane 0
  // of group g reads its tap 0 at u = 8 g.
  t.first = x0 - (n / 2 - 1);
  t.length = t.groups * L + n;
  t.stride = (t.length + 7) / 8 * 8;
  const std::size_t slots = static_cast<std::size_t>(t.groups) * t.sets;
  t.base.assign(t.groups, 0);
  t.w.assign(slots * n * L, 0.0);
  t.taps.assign(slots, 0);
  t.column.assign(t.groups, 0);
  t.count.assign(t.groups, 0);
  t.pick.assign(slots * L, 0);
  for (int g = 0; g < t.groups; ++g) {
    t.base[g] = g * L;
    t.column[g] = firstColumn[g * L];
    int out = 0;
    for (int p = 0; p < L && g * L + p < pixels; ++p) {
      const int x = g * L + p;
      for (int i = 0; i < columns[x]; ++i, ++out) {
        const int c = firstColumn[x] + i;
        const std::size_t slot = static_cast<std::size_t>(g) * t.sets + i;
        t.pick[static_cast<std::size_t>(g) * t.sets * L + out] = i * L + p;
        for (int j = 0; j < n; ++j) {
          const double w = plan.cols.w[static_cast<std::size_t>(c) * n + j];
          t.w[(slot * n + j) * L + p] = w;
          if (w != 0.0) t.taps[slot] |= static_cast<std::uint8_t>(1u << j);
        }
      }
    }
    t.count[g] = static_cast<std::uint8_t>(out);
  }
}

}  // namespace

ZoomPlan BuildZoomPlan(const ViewerState& s, int W, int H, int width, int height, AxisSpan rows, AxisSpan cols) {
  ZoomPlan plan;
  plan.m = LookupHokan(s.Hokan);
  plan.W = W;
  plan.H = H;
  BuildAxis(plan.cols, plan.m, cols, width, s.ratio, s.dX, W);
  BuildAxis(plan.rows, plan.m, rows, height, s.ratio, s.dY, H);
  const int n = plan.m.n;
  plan.wideEnd = plan.cols.span.begin;
  while (plan.wideEnd < plan.cols.span.end &&
         plan.cols.q[static_cast<std::size_t>(plan.wideEnd) * n + (n - 1)] < W - 1) {
    ++plan.wideEnd;
  }
  // A source pixel feeds about (n * ratio / 100)^2 output pixels; below
  // about one per tap the conversion costs more than it saves.
  PlanUniform(plan, s.ratio);
  PlanSets(plan, s.ratio);
  if (plan.sets.Empty()) PlanLanes(plan);
  plan.convertRows = plan.m.method != Interpolation::Nearest && s.ratio >= 60;
  if (plan.m.method == Interpolation::Nearest && plan.cols.span.begin < plan.cols.span.end) {
    plan.nearestRun = true;
    for (int c = plan.cols.span.begin + 1; c < plan.cols.span.end && plan.nearestRun; ++c)
      plan.nearestRun = plan.cols.q[static_cast<std::size_t>(c)] == plan.cols.q[static_cast<std::size_t>(c) - 1] + 1;
  }
  if (plan.cols.span.begin < plan.cols.span.end) {
    plan.srcBegin = plan.cols.q[static_cast<std::size_t>(plan.cols.span.begin) * n];
    plan.srcEnd = plan.cols.q[static_cast<std::size_t>(plan.cols.span.end - 1) * n + (n - 1)] + 1;
  }
  return plan;
}

}  // namespace morlinde::pipeline
