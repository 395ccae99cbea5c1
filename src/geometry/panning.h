// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "viewer_state.h"

namespace morlinde::geometry {

// Dragging the picture.  The picture jumps on release; nothing follows the
// mouse in between.  The window's handlers test that a picture is loaded
// first and do nothing otherwise.
//
// Press:    PressOnImage(s, X, Y);
// Release:  if (ReleaseOnImage(s, X, Y)) {
//             FrmSizMod2(s, screen, Edit_W text, Edit_H text);  // may raise
//             ImgDisp();
//           }
//           EndRelease(s);
// When the size boxes hold no integer, FrmSizMod2 raises after the offsets
// have moved; the redraw and EndRelease are skipped, so the press stays
// pending until the next release.

// Records the press point (image-control pixels) and puts the source pixel
// under the pointer into ComPos as " (X:x Y:y)".
void PressOnImage(ViewerState& s, int X, int Y);

// When a press is pending, moves the offsets by the drag converted to
// source pixels (the quotient drops the fraction toward zero: 150 pixels
// left at 187 % is -80) and returns true; otherwise changes nothing and
// returns false.  Leaves the press pending.
bool ReleaseOnImage(ViewerState& s, int X, int Y);

// The last step of every release: no press is pending any more.
void EndRelease(ViewerState& s);

// Moves the offsets by source pixels; the drag and the wheel pan through it.
// The offsets have no bounds, but endless panning saturates instead of
// wrapping around.
void PanBy(ViewerState& s, std::int64_t moveX, std::int64_t moveY);

}  // namespace morlinde::geometry
