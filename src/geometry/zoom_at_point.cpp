// SPDX-License-Identifier: GPL-3.0-or-later
#include "zoom_at_point.h"

#include <cmath>
#include <limits>

namespace morlinde::geometry {

int OffsetKeepingPoint(int pixel, int offset, int oldRatio, int newRatio) {
  // Both quotients are taken as the display run takes them, so the point
  // compared is exactly the one each ratio shows at that pixel.
  const double before = pixel * 100.0 / oldRatio;
  const double after = pixel * 100.0 / newRatio;
  const double wanted = std::floor(offset + (after - before) + 0.5);
  if (wanted >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (wanted <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(wanted);
}

void KeepPointAcrossZoom(ViewerState& s, int i, int j, int oldRatio) {
  s.dX = OffsetKeepingPoint(i, s.dX, oldRatio, s.ratio);
  s.dY = OffsetKeepingPoint(j, s.dY, oldRatio, s.ratio);
}

}  // namespace morlinde::geometry
