// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace morlinde {

// The six statistics of a picture (CalcAve): the means and the population
// deviations of its Y, U and V bytes.  All zero for a picture without pixels.
struct PictureStats {
  double AveY = 0.0;
  double AveU = 0.0;
  double AveV = 0.0;
  double SigmaY = 0.0;
  double SigmaU = 0.0;
  double SigmaV = 0.0;
};

}  // namespace morlinde
