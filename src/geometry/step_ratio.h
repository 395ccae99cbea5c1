// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "viewer_state.h"

namespace morlinde::geometry {

// The zoom step for the current ratio r: the band that r falls into gives a
// coarse or a fine step.  Going up a band is lower <= r < upper, going down
// lower < r <= upper, so 100 steps up by 10 but down by 5.  The result is
// never negative and never takes the ratio outside 1 ... 10000.
int Calc_StepRatio(int decrease, int coarse, int r);

// One zoom step of the ratio.  The offsets stay: the source point at the
// top-left corner of the image area is kept.  The caller has checked that a
// picture is loaded and sizes the window (FrmSizMod1) and redraws after it,
// also when the step was 0.
void StepRatio(ViewerState& s, bool decrease, bool coarse);

// The actual-size button: the picture from its top-left corner at 100 %.
// As with StepRatio, the caller sizes and redraws.
void ActualSize(ViewerState& s);

}  // namespace morlinde::geometry
