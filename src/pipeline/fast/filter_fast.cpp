// SPDX-License-Identifier: GPL-3.0-or-later
#include "filter_fast.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "block_scratch.h"
#include "byte_store.h"
#include "methods.h"
#include "row_ring.h"
#include "sharpen.h"
#include "smooth.h"

namespace morlinde::pipeline {
namespace {

bool SameDouble(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Picks how the kernel reads its taps.  A tap shares the row products only
// when its weight is the very same double, sign of zero included.
FilterTaps MakeTaps(int n, const double* w) {
  FilterTaps t;
  t.n = n;
  const int centre = (n / 2) * n + n / 2;
  bool allSame = true, othersSame = true;
  for (int k = 0; k < n * n; ++k) {
    t.w[k] = w[k];
    if (!SameDouble(w[k], w[0])) {
      allSame = false;
      if (k != centre) othersSame = false;
    }
  }
  if (allSame) {
    t.shape = TapShape::AllShared;
    t.wn = w[0];
  } else if (othersSame) {
    t.shape = TapShape::CentreOwn;
    t.wn = w[0];
  } else {
    const bool innerCornersZero = n == 5 && w[6] == 0.0 && w[8] == 0.0 && w[16] == 0.0 && w[18] == 0.0;
    t.shape = innerCornersZero ? TapShape::EachOwnInnerCornersZero : TapShape::EachOwn;
    t.wn = 1.0;  // byte x 1.0 is the byte itself
  }
  return t;
}

// Asks for bytes [begin, end) of an input row ahead of their use.  The
// filters read a raster larger than the caches row after row; a row first
// met by the products' conversion, a short loop of loads, waits on memory
// line after line, while one asked for a row early arrives during the sums.
void Prefetch(const std::uint8_t* line, int begin, int end) {
  for (int k = begin; k < end; k += 64) __builtin_prefetch(line + k);
}

template <typename T>
T* ThreadScratch(std::vector<T>& v, std::size_t count) {
  if (v.size() < count) v.resize(count);
  return v.data();
}

}  // namespace

FilterPassPlan PlanSmoothPass(const ViewerState& s, AxisSpan rows, AxisSpan cols) {
  FilterPassPlan p;
  const MethodChoice<Smoothing> m = LookupAve(s.Ave);
  p.n = m.n;
  p.rows = rows;
  p.cols = cols;
  if (m.method == Smoothing::None) {
    p.kind = FilterPassPlan::Kind::Copy;
  } else {
    p.kind = IsGaussian(m.method) ? FilterPassPlan::Kind::Gauss : FilterPassPlan::Kind::Taps;
    double w[25] = {};
    for (int I = 0; I < m.n; ++I)
      for (int J = 0; J < m.n; ++J) w[I * m.n + J] = CalcW3(m.method, m.n, J, I);
    p.taps = MakeTaps(m.n, w);
  }
  return p;
}

FilterPassPlan PlanSharpenPass(const ViewerState& s, AxisSpan rows, AxisSpan cols) {
  FilterPassPlan p;
  const MethodChoice<Sharpening> m = LookupEdge(s.Edge, s.CoefE);
  p.n = m.n;
  p.rows = rows;
  p.cols = cols;
  if (m.method == Sharpening::None) {
    p.kind = FilterPassPlan::Kind::Copy;
  } else {
    p.kind = FilterPassPlan::Kind::Taps;
    double w[25] = {};
    for (int I = 0; I < m.n; ++I)
      for (int J = 0; J < m.n; ++J) w[I * m.n + J] = CalcW2(s.CoefE, m.method, m.n, J, I);
    p.taps = MakeTaps(m.n, w);
  }
  return p;
}

void FilterPassRows(const FilterPassPlan& p, const Raster24& input, Raster24& output, int rowBegin, int rowEnd) {
  const int width = output.Width();
  const int height = output.Height();
  const int n = p.n;
  const int h = n / 2;
  const AxisSpan cols = p.cols;
  // Columns whose whole block lies inside the raster.
  const int ib = std::clamp(h, cols.begin, cols.end);
  const int ie = std::clamp(width - h, ib, cols.end);
  const FastKernels& kernels = ActiveKernels();

  thread_local std::vector<std::uint16_t> words;
  const std::size_t span = static_cast<std::size_t>(3 * (ie - ib) + 6 * h + 8);
  std::uint16_t* wscratch = p.kind == FilterPassPlan::Kind::Gauss ? ThreadScratch(words, span) : nullptr;
  // The products every tap of a row shares, byte x wn, over the block columns.
  const int ringByte = 3 * (ib - h);
  const int ringBytes = p.kind == FilterPassPlan::Kind::Taps ? 3 * (ie - ib + 2 * h) : 0;
  const auto products = [&kernels, &p, ringByte, ringBytes](const std::uint8_t* line, double* slot) {
    kernels.scaleRow(line + ringByte, ringBytes, p.taps.wn, slot);
  };
  RowRing ring(static_cast<std::size_t>(ringBytes), products);

  const int readBegin = 3 * std::max(cols.begin - h, 0);
  const int readEnd = 3 * std::min(cols.end + h, width);

  BlockScratch b;
  // A column whose block crosses the raster's edge reads the edge column for
  // the columns beyond it, and sums its taps in the stage's order from 0.0
  // with the stage's own weights, which the plan holds.
  const double* w = p.taps.w;
  auto edgePixel = [&](std::uint8_t* out, int x) {
    double sumR = 0.0, sumG = 0.0, sumB = 0.0;
    for (int I = 0; I < n; ++I) {
      for (int J = 0; J < n; ++J) {
        const std::uint8_t* px = b.Line[I] + 3 * std::clamp(x - h + J, 0, width - 1);
        const double wt = w[I * n + J];
        sumR += px[2] * wt;
        sumG += px[1] * wt;
        sumB += px[0] * wt;
      }
    }
    out[3 * x] = StoreByte(sumB);
    out[3 * x + 1] = StoreByte(sumG);
    out[3 * x + 2] = StoreByte(sumR);
  };

  for (int r = rowBegin; r < rowEnd; ++r) {
    std::uint8_t* out = output.ScanLine(r);
    if (!p.rows.Contains(r) || cols.begin == cols.end) {
      std::memset(out, 128, static_cast<std::size_t>(width) * 3);
      continue;
    }
    std::memset(out, 128, static_cast<std::size_t>(cols.begin) * 3);
    std::memset(out + 3 * cols.end, 128, static_cast<std::size_t>(width - cols.end) * 3);
    if (p.kind == FilterPassPlan::Kind::Copy) {
      std::memcpy(out + 3 * cols.begin, input.ScanLine(r) + 3 * cols.begin,
                  static_cast<std::size_t>(cols.end - cols.begin) * 3);
      continue;
    }
    SetFilterRows(b, input, r, n, height);
    // The input row the next output row is the first to read.
    if (r + 1 < rowEnd) Prefetch(input.ScanLine(std::min(r + n - h, height - 1)), readBegin, readEnd);
    if (p.kind == FilterPassPlan::Kind::Gauss) {
      kernels.gaussSpan(n, b.Line, 3 * ib, 3 * ie, out, wscratch);
    } else if (ib < ie) {
      const double* rows[5];
      for (int I = 0; I < n; ++I) rows[I] = ring.Row(b.Line[I], std::clamp(r - h + I, 0, height - 1));
      kernels.filterRows(p.taps, rows, b.Line[h] + 3 * ib, 3 * (ie - ib), out + 3 * ib);
    }
    for (int x = cols.begin; x < ib; ++x) edgePixel(out, x);
    for (int x = ie; x < cols.end; ++x) edgePixel(out, x);
  }
}

}  // namespace morlinde::pipeline
