// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "viewer_state.h"

namespace morlinde::geometry {

// The zoom, the offsets and the sizes that make up one view of the picture:
// what a long piece of work (the whole-picture save, the presentation)
// borrows from the window and gives back.
struct View {
  int ratio, dX, dY, xsizeI, ysizeI, xsizeF, ysizeF;

  static View Of(const ViewerState& s) { return {s.ratio, s.dX, s.dY, s.xsizeI, s.ysizeI, s.xsizeF, s.ysizeF}; }
  void RestoreTo(ViewerState& s) const {
    s.ratio = ratio;
    s.dX = dX;
    s.dY = dY;
    s.xsizeI = xsizeI;
    s.ysizeI = ysizeI;
    s.xsizeF = xsizeF;
    s.ysizeF = ysizeF;
  }
  friend bool operator==(const View&, const View&) = default;
};

}  // namespace morlinde::geometry
