// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "methods.h"

namespace morlinde::pipeline {

// Lanczos kernels of order 2 and 3 at distance i / 100; 0.0 outside 0..399.
double sinc2(int i);
double sinc3(int i);

// The one-dimensional interpolation weight at distance x >= 0 for a method
// and window size of the interpolation table.
double CalcW(Interpolation method, int n, double x);

}  // namespace morlinde::pipeline
