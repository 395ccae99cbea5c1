// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "viewer_state.h"

namespace morlinde::pipeline {

// The ten buttons that step the colour shifts and the sharpening strength.
enum class AdjustButton {
  YP,   // brighter:   CoefY + 0.1, at most 3.0
  YM,   // darker:     CoefY - 0.1, at least -3.0
  VP,   // redder:     CoefV + 0.1, at most 3.0
  VM,   // less red:   CoefV - 0.1, at least -3.0
  UP,   // bluer:      CoefU + 0.1, at most 3.0
  UM,   // less blue:  CoefU - 0.1, at least -3.0
  EPP,  // sharper:    CoefE + 1.0, at most 20.0
  EP,   // sharper:    CoefE + 0.1, at most 20.0
  EM,   // softer:     CoefE - 0.1, at least -3.0
  EMM,  // softer:     CoefE - 1.0, at least -3.0
};

// One press of a button: the step is added in double precision and the sum
// is then held to the limit, so the steps are not rounded to tenths (ten
// presses of EM from 1.0 leave about 1.4e-16, which still sharpens, while
// one press of EMM gives exactly 0.0, which does not).  The caller has
// checked that a picture is loaded and redraws afterwards, also when the
// coefficient was already at its limit.
void AdjustCoefficient(ViewerState& s, AdjustButton button);

// The reset button: offsets back to the picture's corner, no colour shift,
// sharpening strength 1.0.  Ratio, modes and statistics stay.
void Reset(ViewerState& s);

}  // namespace morlinde::pipeline
