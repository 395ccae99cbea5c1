// SPDX-License-Identifier: GPL-3.0-or-later
#include "panning.h"

#include <cstdint>
#include <limits>

#include "number_text.h"

namespace morlinde::geometry {

namespace {

// Image-control pixels to source pixels, toward zero like the integer
// division of the original arithmetic.
std::int64_t ToSource(std::int64_t pixels, int ratio) { return pixels * 100 / ratio; }

// The offsets have no bounds, but endless dragging must not wrap them around.
int SaturatedSum(int offset, std::int64_t move) {
  const std::int64_t sum = offset + move;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

}  // namespace

void PressOnImage(ViewerState& s, int X, int Y) {
  s.sX = X;
  s.sY = Y;
  s.mouse_down = true;
  // The quotient first, the offset after it.
  const std::int64_t x = ToSource(X, s.ratio) - s.dX;
  const std::int64_t y = ToSource(Y, s.ratio) - s.dY;
  s.ComPos = " (X:" + platform::IntToStr(x) + " Y:" + platform::IntToStr(y) + ")";
}

bool ReleaseOnImage(ViewerState& s, int X, int Y) {
  if (!s.mouse_down) return false;
  PanBy(s, ToSource(std::int64_t{X} - s.sX, s.ratio), ToSource(std::int64_t{Y} - s.sY, s.ratio));
  return true;
}

void EndRelease(ViewerState& s) { s.mouse_down = false; }

void PanBy(ViewerState& s, std::int64_t moveX, std::int64_t moveY) {
  s.dX = SaturatedSum(s.dX, moveX);
  s.dY = SaturatedSum(s.dY, moveY);
}

}  // namespace morlinde::geometry
