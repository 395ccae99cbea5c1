// SPDX-License-Identifier: GPL-3.0-or-later
#include "wheel.h"

#include <algorithm>
#include <cstdint>

#include "panning.h"

namespace morlinde::geometry {

int WheelNotches::Take(int delta) {
  // Kept in 64 bits: a stream of huge deltas must not wrap the sum around.
  const std::int64_t sum = std::int64_t{rest_} + delta;
  const std::int64_t notches = sum / kWheelNotch;  // toward zero: the rest keeps the sign
  rest_ = static_cast<int>(sum - notches * kWheelNotch);
  return static_cast<int>(notches);
}

int WheelPanStep(int areaSize, int ratio) {
  const std::int64_t tenth = std::int64_t{areaSize} * 100 / (std::int64_t{ratio} * 10);
  return static_cast<int>(std::max<std::int64_t>(1, tenth));
}

void PanByWheel(ViewerState& s, int notchesX, int notchesY) {
  PanBy(s, std::int64_t{notchesX} * WheelPanStep(s.xsizeI, s.ratio),
        std::int64_t{notchesY} * WheelPanStep(s.ysizeI, s.ratio));
}

}  // namespace morlinde::geometry
