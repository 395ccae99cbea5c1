// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "screen_size.h"
#include "viewer_state.h"

namespace morlinde::geometry {

// The three sizing rules of the image area (xsizeI, ysizeI) and the window
// (xsizeF, ysizeF).  All divisions drop the fraction.

// Standard sizing after a load, a zoom step or the actual-size button: the
// picture at the current ratio, cut to the screen allowance (screen minus
// WSUB, HSUB).
void FrmSizMod1(ViewerState& s, ScreenSize screen);

// The fit of a load with the whole-screen box ticked: the largest ratio
// (1 ... 10000) at which the picture fits the screen allowance, shown from
// its top-left corner.  Raises platform::PlatformError for a picture without
// pixels, leaving the state untouched.
void FitRatioToScreen(ViewerState& s, ScreenSize screen);

// The same fit against any allowance: the largest ratio (1 ... 10000) at
// which the picture fits `width` x `height`, from its top-left corner.
void FitRatioWithin(ViewerState& s, int width, int height);

// The size typed into the width and height boxes, 10 ... 15000 each, with no
// screen limit on the image area; the window stays within the screen.  An
// empty box changes nothing.  A text that is no integer raises the
// conversion error, and then nothing is changed either.
void FrmSizMod2(ViewerState& s, ScreenSize screen, std::string_view editW, std::string_view editH);

// Whole-picture sizing for saving the whole picture: the picture at the
// current ratio from its top-left corner, up to 15000 x 15000, with the
// window within the screen.
void FrmSizMod3(ViewerState& s, ScreenSize screen);

}  // namespace morlinde::geometry
