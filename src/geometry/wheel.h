// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "viewer_state.h"

namespace morlinde::geometry {

// One notch of a mouse wheel is 120 units of its angle; touch pads and fine
// wheels send smaller parts, which add up to notches.
inline constexpr int kWheelNotch = 120;

// The parts of a notch not yet spent, kept from one wheel event to the next.
// A turn back spends the parts already gathered in the other direction.
class WheelNotches {
 public:
  // Adds `delta` and returns the whole notches gathered, signed like the
  // wheel's angle (positive away from the user).
  int Take(int delta);
  void Forget() { rest_ = 0; }

 private:
  int rest_ = 0;
};

// A notch pans by a tenth of the image area, in source pixels at the
// current ratio, and by at least one source pixel so that the wheel moves
// the picture at every ratio.
int WheelPanStep(int areaSize, int ratio);

// Pans by whole notches: a notch away from the user (positive) moves the
// picture down or to the right, so turning the wheel toward the user brings
// up what lies below, as in every viewer.  The offsets change like those of
// a drag.
void PanByWheel(ViewerState& s, int notchesX, int notchesY);

}  // namespace morlinde::geometry
