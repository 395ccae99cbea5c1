// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "picture_stats.h"
#include "raster24.h"

namespace morlinde::load {

// A loaded picture: the 24-bit raster and the six statistics of its colours.
struct LoadResult {
  Raster24 raster;
  PictureStats stats;
};

}  // namespace morlinde::load
