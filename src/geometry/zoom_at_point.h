// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "viewer_state.h"

namespace morlinde::geometry {

// Zooming about a point of the image area instead of its top-left corner.
// Image-area pixel i shows the source point i * 100 / ratio - offset (double
// precision), so after a change of ratio the offset is moved by the shift of
// that point: the integer offset whose new source point lies closest to the
// old one (a tie takes the larger offset).  The result saturates at the
// bounds of an int, as panning does.
int OffsetKeepingPoint(int pixel, int offset, int oldRatio, int newRatio);

// Keeps the source point under image-area pixel (i, j) where it is after the
// ratio in `s` has changed from `oldRatio`.
void KeepPointAcrossZoom(ViewerState& s, int i, int j, int oldRatio);

}  // namespace morlinde::geometry
