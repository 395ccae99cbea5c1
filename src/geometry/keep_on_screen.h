// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace morlinde::geometry {

// A rectangle of screen pixels: the available area of a screen or the
// window's outer frame.
struct ScreenRect {
  int left;
  int top;
  int width;
  int height;
};

struct ScreenPoint {
  int x;
  int y;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// Where the window's frame goes so that all of it lies on the screen's
// available area: moved just enough, each axis on its own, and not at all
// when it already fits.  A frame larger than the area is put at the area's
// left or top edge, so that its caption and tool bars stay within reach.
ScreenPoint KeepOnScreen(ScreenRect area, ScreenRect frame);

}  // namespace morlinde::geometry
