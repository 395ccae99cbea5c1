// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screen_size.h"

namespace morlinde::geometry {

// On a scaled screen (the desktop's scale factor `scale`, 2 on a typical
// high-density display) the picture is counted in device pixels, so 100 %
// is one picture pixel per device pixel, while the tool bars and the frame
// grow with the desktop.  The sizing rules then see a screen whose image
// allowance (the screen less WSUB, HSUB) is the logical allowance in device
// pixels, and the window they size is brought back to logical pixels
// here.  At scale 1 every function is the identity.

// The screen the sizing rules are given, from the screen's logical size.
ScreenSize RuleScreen(ScreenSize logical, double scale);

// The whole screen in device pixels, from its logical size: what a picture
// shown alone on the screen may cover.
ScreenSize DeviceScreen(ScreenSize logical, double scale);

// Logical size of a widget showing `devicePixels` device pixels.
int LogicalSide(int devicePixels, double scale);

// The window's logical outer size for the outer size (xsizeF, ysizeF) the
// sizing rules gave: the image part scaled down, the tool bars and the
// frame (WADD, HADD) kept, never narrower than WMIN.
ScreenSize LogicalOuterSize(int xsizeF, int ysizeF, double scale);

// The device pixel under a logical position, counted from the image area's
// corner.
int DevicePixelAt(double logical, double scale);

}  // namespace morlinde::geometry
