// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation.h"

#include <algorithm>
#include <cstdint>

#include "sizing.h"

namespace morlinde::geometry {

namespace {

// A side of the picture scaled by the ratio, cut to the screen.  Widened as
// in the window's sizing: 300000 pixels at 10000 % overflow an int.
int ScaledWithin(int side, int ratio, int screenSide) {
  const std::int64_t scaled = std::int64_t{side} * ratio / 100;
  return static_cast<int>(std::clamp<std::int64_t>(scaled, 0, std::max(screenSide, 0)));
}

int Centred(int screenSide, int areaSide) { return std::max(screenSide - areaSide, 0) / 2; }

}  // namespace

void FitRatioToWholeScreen(ViewerState& s, ScreenSize screen) { FitRatioWithin(s, screen.width, screen.height); }

void SizeToWholeScreen(ViewerState& s, ScreenSize screen) {
  s.xsizeI = ScaledWithin(s.bmp0.Width(), s.ratio, screen.width);
  s.ysizeI = ScaledWithin(s.bmp0.Height(), s.ratio, screen.height);
  s.xsizeF = screen.width;
  s.ysizeF = screen.height;
}

ScreenPoint PlaceOnScreen(ScreenSize screen, int width, int height) {
  return {Centred(screen.width, width), Centred(screen.height, height)};
}

void Presentation::Enter(ViewerState& s, ScreenSize screen) {
  const View window = View::Of(s);
  // The fit raises for a picture without pixels before anything changed.
  FitRatioToWholeScreen(s, screen);
  window_ = window;
  active_ = true;
  loaded_ = false;
  fittedWidth_ = s.bmp0.Width();
  fittedHeight_ = s.bmp0.Height();
  SizeToWholeScreen(s, screen);
}

void Presentation::Loaded(ViewerState& s, ScreenSize screen, bool fitBoxTicked) {
  loaded_ = true;
  if (fitBoxTicked || s.bmp0.Width() != fittedWidth_ || s.bmp0.Height() != fittedHeight_) {
    FitRatioToWholeScreen(s, screen);
    fittedWidth_ = s.bmp0.Width();
    fittedHeight_ = s.bmp0.Height();
  }
  SizeToWholeScreen(s, screen);
}

void Presentation::Leave(ViewerState& s, ScreenSize windowScreen, bool fitBoxTicked) {
  active_ = false;
  window_.RestoreTo(s);
  if (!loaded_) return;
  if (fitBoxTicked) FitRatioToScreen(s, windowScreen);
  FrmSizMod1(s, windowScreen);
}

}  // namespace morlinde::geometry
