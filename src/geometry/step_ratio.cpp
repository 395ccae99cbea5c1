// SPDX-License-Identifier: GPL-3.0-or-later
#include "step_ratio.h"

#include <algorithm>
#include <array>

namespace morlinde::geometry {

namespace {

inline constexpr int kMinRatio = 1;
inline constexpr int kMaxRatio = 10000;

struct StepBand {
  int lower;
  int upper;
  int coarse;
  int fine;
};

inline constexpr std::array<StepBand, 8> kStepBands{{
    {1, 10, 1, 1},
    {10, 100, 5, 1},
    {100, 200, 10, 1},
    {200, 500, 20, 1},
    {500, 1000, 50, 1},
    {1000, 2000, 100, 1},
    {2000, 5000, 200, 1},
    {5000, 10000, 500, 1},
}};

}  // namespace

int Calc_StepRatio(int decrease, int coarse, int r) {
  for (const StepBand& band : kStepBands) {
    const bool inBand = decrease != 0 ? (band.lower < r && r <= band.upper) : (band.lower <= r && r < band.upper);
    if (!inBand) continue;
    const int step = coarse != 0 ? band.coarse : band.fine;
    // The bands already keep a step down above 0; the cuts make both limits
    // hold whatever the table says.
    return decrease != 0 ? std::min(step, r - kMinRatio) : std::min(step, kMaxRatio - r);
  }
  return 0;  // at 1 going down, at 10000 going up
}

void StepRatio(ViewerState& s, bool decrease, bool coarse) {
  const int step = Calc_StepRatio(decrease ? 1 : 0, coarse ? 1 : 0, s.ratio);
  s.ratio = decrease ? s.ratio - step : s.ratio + step;
}

void ActualSize(ViewerState& s) {
  s.dX = 0;
  s.dY = 0;
  s.ratio = 100;
}

}  // namespace morlinde::geometry
