// SPDX-License-Identifier: GPL-3.0-or-later
#include "colour_fast.h"

#include <vector>

#include "ave_counts.h"
#include "band_runner.h"
#include "byte_store.h"
#include "colour.h"
#include "fast_kernels.h"

namespace morlinde::pipeline {
namespace {

// Shifts colours through three 256-entry tables built once from the state: a span is split into
// planes, each byte looked up, and the planes merged back. Separately, averages come from byte
// counts gathered in bands.
void FillShift(std::uint8_t* table, double coef, double sigma) {
  for (int i = 0; i < 256; ++i) {
    // A zero coefficient gives the identity table whatever sigma is; with coef 0.5 and sigma 10,
    // byte 100 hands 105.5 to StoreByte.
    table[i] = coef != 0.0 ? StoreByte((static_cast<double>(i) + coef * sigma) + 0.5) : static_cast<std::uint8_t>(i);
  }
}

}  // namespace

ColourShiftTables::ColourShiftTables(const ViewerState& s) {
  FillShift(shiftY_, s.CoefY, s.SigmaY);
  FillShift(shiftU_, s.CoefU, s.SigmaU);
  FillShift(shiftV_, s.CoefV, s.SigmaV);
}

void ColourShiftTables::ApplySpan(std::uint8_t* row, int cb, int ce) const {
  const int count = ce - cb;
  if (count <= 0) return;
  thread_local std::vector<std::uint8_t> planes;
  // One buffer per thread keeps concurrent calls apart; it only grows, and the planes are packed
  // by the current count.
  if (planes.size() < static_cast<std::size_t>(count) * 3) planes.resize(static_cast<std::size_t>(count) * 3);
  std::uint8_t* Y = planes.data();
  std::uint8_t* U = Y + count;
  std::uint8_t* V = U + count;
  const FastKernels& k = ActiveKernels();
  k.bgrToYuvRow(row + 3 * cb, count, Y, U, V);
  for (int i = 0; i < count; ++i) {
    Y[i] = shiftY_[Y[i]];
    U[i] = shiftU_[U[i]];
    V[i] = shiftV_[V[i]];
  }
  k.yuvToBgrRow(Y, U, V, count, row + 3 * cb);
}

void CalcAveFast(const Raster24& bmp, ViewerState& s, int threads) {
  AveCounts counts(bmp.Width(), bmp.Height());
  // Bands here are ranges of chunks, not rows; Finish needs every chunk counted, so it follows
  // RunBands' return.
  RunBands(threads, static_cast<int>(counts.Chunks()), [&](int c0, int c1) {
    for (int c = c0; c < c1; ++c) counts.Count(bmp, static_cast<std::size_t>(c));
  });
  SetAve(s, counts.Finish(bmp));
}

}  // namespace morlinde::pipeline
