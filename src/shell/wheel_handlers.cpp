// SPDX-License-Identifier: GPL-3.0-or-later
// The wheel over the picture: with Ctrl a fine zoom step per notch about the
// point under the pointer; otherwise panning by a tenth of the image area
// per notch, across with Shift.
#include <cstdlib>

#include "main_window.h"
#include "step_ratio.h"
#include "zoom_at_point.h"

namespace morlinde::shell {

void TSDIAppForm::Image1Wheel(QPoint angle, Qt::KeyboardModifiers shift, int X, int Y) {
  if (!state_.HasPicture()) return;
  // Some systems turn Shift+wheel into a sideways turn themselves.
  const int along = angle.y() != 0 ? angle.y() : angle.x();
  if (shift & Qt::ControlModifier) {
    const int notches = wheelZoom_.Take(along);
    if (notches == 0) return;
    // As the fine zoom buttons, one step at a time from the ratio reached,
    // and a redraw also when the ratio is at its limit.
    for (int n = 0; n < std::abs(notches); ++n) {
      const int old = state_.ratio;
      geometry::StepRatio(state_, notches < 0, false);
      if (state_.ratio == old) break;
      geometry::KeepPointAcrossZoom(state_, X, Y, old);
    }
    StandardSizing();
    ImgDisp();
    return;
  }
  int across = 0;
  int down = 0;
  if (shift & Qt::ShiftModifier) {
    across = wheelAcross_.Take(along);
  } else {
    across = wheelAcross_.Take(angle.x());
    down = wheelDown_.Take(angle.y());
  }
  if (across == 0 && down == 0) return;
  geometry::PanByWheel(state_, across, down);
  ImgDisp();
}

}  // namespace morlinde::shell
