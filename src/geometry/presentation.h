// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keep_on_screen.h"
#include "screen_size.h"
#include "view.h"
#include "viewer_state.h"

namespace morlinde::geometry {

// The picture alone on a whole screen.  While it lasts, the image area is
// fitted and sized against the whole screen instead of the window's
// allowance (screen minus WSUB, HSUB), the window is the screen, and the
// window's own view waits to come back.
class Presentation {
 public:
  bool Active() const { return active_; }

  // Remembers the window's view, then fits the picture to the whole screen
  // by the load's fit rule and sizes the image area.  The picture must have
  // pixels.
  void Enter(ViewerState& s, ScreenSize screen);

  // A picture loaded while presenting: fitted anew when the fit box is
  // ticked, as every load is then, and also when it is of another size than
  // the picture last fitted, whose ratio means nothing for it; otherwise it
  // keeps the ratio and offsets the user chose.  Then sized.
  void Loaded(ViewerState& s, ScreenSize screen, bool fitBoxTicked);

  // Back to the window on a screen of `windowScreen`: the view it had when
  // the presentation began.  After a load while presenting, the window
  // shows the picture as that load would have shown it there: the window's
  // ratio and offsets, fitted when the box is ticked, sized by the standard
  // rule.
  void Leave(ViewerState& s, ScreenSize windowScreen, bool fitBoxTicked);

 private:
  bool active_ = false;
  bool loaded_ = false;
  View window_{};
  int fittedWidth_ = 0;
  int fittedHeight_ = 0;
};

// The fit of a presentation: the largest ratio (1 ... 10000) at which the
// picture fits the whole screen, shown from its top-left corner.
void FitRatioToWholeScreen(ViewerState& s, ScreenSize screen);

// The standard sizing while presenting (after a load, a zoom step, the
// wheel, the actual size): the picture at the current ratio, cut to the
// screen; the window is the screen.
void SizeToWholeScreen(ViewerState& s, ScreenSize screen);

// Where an image area of width x height lies on the screen, both counted
// in the same pixels: centred, a pixel nearer the top-left corner when the
// margin is odd.  Along a side where the area is larger than the screen it
// starts at the screen's edge, so that its top-left part is seen, as the
// window shows it.
ScreenPoint PlaceOnScreen(ScreenSize screen, int width, int height);

}  // namespace morlinde::geometry
