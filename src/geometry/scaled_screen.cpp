// SPDX-License-Identifier: GPL-3.0-or-later
#include "scaled_screen.h"

#include <algorithm>
#include <cmath>

#include "viewer_state.h"

namespace morlinde::geometry {

namespace {

int RuleSide(int logical, int sub, double scale) {
  if (logical <= sub) return logical;  // no room for a picture at any scale
  return sub + static_cast<int>(std::floor((logical - sub) * scale));
}

}  // namespace

ScreenSize RuleScreen(ScreenSize logical, double scale) {
  return {RuleSide(logical.width, WSUB, scale), RuleSide(logical.height, HSUB, scale)};
}

ScreenSize DeviceScreen(ScreenSize logical, double scale) {
  return {static_cast<int>(std::floor(logical.width * scale)), static_cast<int>(std::floor(logical.height * scale))};
}

int LogicalSide(int devicePixels, double scale) {
  // A whole number of logical pixels that covers every device pixel; the
  // small allowance keeps an exact quotient (1000 / 1.25) from rounding up
  // through the representation error of the scale.
  return static_cast<int>(std::ceil(devicePixels / scale - 1e-9));
}

ScreenSize LogicalOuterSize(int xsizeF, int ysizeF, double scale) {
  return {std::max(WMIN, LogicalSide(xsizeF - WADD, scale) + WADD), LogicalSide(ysizeF - HADD, scale) + HADD};
}

int DevicePixelAt(double logical, double scale) { return static_cast<int>(std::floor(logical * scale)); }

}  // namespace morlinde::geometry
