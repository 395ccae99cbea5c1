// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace morlinde::geometry {

// Pixel size of the primary display, read afresh by the window each time a
// sizing rule runs.
struct ScreenSize {
  int width;
  int height;
};

}  // namespace morlinde::geometry
