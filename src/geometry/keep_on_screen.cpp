// SPDX-License-Identifier: GPL-3.0-or-later
#include "keep_on_screen.h"

#include <cstdint>

namespace morlinde::geometry {

namespace {

// One axis: first pull the far edge back, then the near edge, so that the
// near edge wins when the frame cannot fit.
int KeepWithin(std::int64_t areaStart, std::int64_t areaLength, std::int64_t start, std::int64_t length) {
  const std::int64_t areaEnd = areaStart + areaLength;
  if (start + length > areaEnd) start = areaEnd - length;
  if (start < areaStart) start = areaStart;
  return static_cast<int>(start);
}

}  // namespace

ScreenPoint KeepOnScreen(ScreenRect area, ScreenRect frame) {
  return {KeepWithin(area.left, area.width, frame.left, frame.width),
          KeepWithin(area.top, area.height, frame.top, frame.height)};
}

}  // namespace morlinde::geometry
