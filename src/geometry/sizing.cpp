// SPDX-License-Identifier: GPL-3.0-or-later
#include "sizing.h"

#include <algorithm>
#include <cstdint>

#include "errors.h"
#include "number_text.h"

namespace morlinde::geometry {

namespace {

// A side of the picture scaled by the ratio.  Widened so that a long picture
// at a high ratio (300000 x 1 at 10000 %) cannot overflow before it is cut
// to its limit; the limit always fits an int.
int ScaledSide(int side, int ratio, int limit) {
  const std::int64_t scaled = std::int64_t{side} * ratio / 100;
  return static_cast<int>(std::min<std::int64_t>(scaled, limit));
}

// Widest and tallest image area after a load or a zoom step.  Never
// negative, even on a screen narrower than the tool bars.
int WidthAllowance(ScreenSize screen) { return std::max(screen.width - WSUB, 0); }
int HeightAllowance(ScreenSize screen) { return std::max(screen.height - HSUB, 0); }

int WindowWidthFor(int xsizeI) { return xsizeI > WMIN ? xsizeI + WADD : WMIN; }

// Window size for an image area that may be larger than the screen: the
// window grows with the area up to the screen allowance, and the area is
// then seen through it.
void SizeWindowWithinScreen(ViewerState& s, ScreenSize screen) {
  s.xsizeF = s.xsizeI < screen.width - WSUB ? WindowWidthFor(s.xsizeI) : screen.width - WSUB + WADD;
  s.ysizeF = s.ysizeI < screen.height - HSUB ? s.ysizeI + HADD : screen.height - HSUB + HADD;
}

int ClampTypedSide(int typed, int largest) { return typed < IMIN ? IMIN : std::min(typed, largest); }

}  // namespace

void FrmSizMod1(ViewerState& s, ScreenSize screen) {
  // Cut as soon as the area reaches the allowance ("at least" rather than
  // "more than"): the result is the same, the allowance itself.
  s.xsizeI = ScaledSide(s.bmp0.Width(), s.ratio, WidthAllowance(screen));
  s.ysizeI = ScaledSide(s.bmp0.Height(), s.ratio, HeightAllowance(screen));
  s.xsizeF = WindowWidthFor(s.xsizeI);
  s.ysizeF = s.ysizeI + HADD;
}

void FitRatioToScreen(ViewerState& s, ScreenSize screen) {
  FitRatioWithin(s, screen.width - WSUB, screen.height - HSUB);
}

void FitRatioWithin(ViewerState& s, int allowedWidth, int allowedHeight) {
  const int width = s.bmp0.Width();
  const int height = s.bmp0.Height();
  if (width <= 0 || height <= 0) {
    throw platform::PlatformError("The picture has no pixels (" + platform::IntToStr(width) + "x" +
                                  platform::IntToStr(height) + ")");
  }
  const std::int64_t rw = std::int64_t{allowedWidth} * 100 / width;
  const std::int64_t rh = std::int64_t{allowedHeight} * 100 / height;
  const std::int64_t r = std::min(rw, rh);
  s.dX = 0;
  s.dY = 0;
  if (r <= 0) {
    s.ratio = 1;
  } else if (r > 9999) {
    s.ratio = 10000;
  } else {
    s.ratio = static_cast<int>(r);
  }
}

void FrmSizMod2(ViewerState& s, ScreenSize screen, std::string_view editW, std::string_view editH) {
  if (editW.empty() || editH.empty()) return;
  // Both texts are read before anything is stored, so a bad height cannot
  // leave a new width behind without its window size.
  const int typedW = platform::StrToInt(editW);
  const int typedH = platform::StrToInt(editH);
  s.xsizeI = ClampTypedSide(typedW, WMAX);
  s.ysizeI = ClampTypedSide(typedH, HMAX);
  SizeWindowWithinScreen(s, screen);
}

void FrmSizMod3(ViewerState& s, ScreenSize screen) {
  s.dX = 0;
  s.dY = 0;
  s.xsizeI = ScaledSide(s.bmp0.Width(), s.ratio, WMAX);
  s.ysizeI = ScaledSide(s.bmp0.Height(), s.ratio, HMAX);
  SizeWindowWithinScreen(s, screen);
}

}  // namespace morlinde::geometry
