// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <ostream>

#include <string>

#include "errors.h"
#include "presentation.h"
#include "sizing.h"
#include "step_ratio.h"

using namespace morlinde;
using geometry::ScreenPoint;
using geometry::ScreenSize;
using geometry::View;

namespace morlinde::geometry {
void PrintTo(const View& v, std::ostream* os) {
  *os << "ratio " << v.ratio << ", offsets " << v.dX << "," << v.dY << ", area " << v.xsizeI << "x" << v.ysizeI
      << ", window " << v.xsizeF << "x" << v.ysizeF;
}
void PrintTo(const ScreenPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
}  // namespace morlinde::geometry

namespace {

constexpr ScreenSize kScreen{1920, 1080};

// A window's view of a picture of the given size after a load with the fit
// box ticked, then dragged.
ViewerState Windowed(int w, int h) {
  ViewerState s;
  s.bmp0.SetSize(w, h);
  geometry::FitRatioToScreen(s, kScreen);
  geometry::FrmSizMod1(s, kScreen);
  s.dX = 17;
  s.dY = -9;
  return s;
}

struct EnterCase {
  std::string name;
  ScreenSize screen;
  int w, h;
  int ratio, xsizeI, ysizeI;
  ScreenPoint place;
};
void PrintTo(const EnterCase& row, std::ostream* os) { *os << row.name; }

// The load's fit with the whole screen as its allowance; integer ratios
// leave a margin on both axes when neither side fills the screen exactly.
const EnterCase kEnters[] = {
    {"Wide640x480FillsTheHeight", kScreen, 640, 480, 225, 1440, 1080, {240, 0}},
    {"Photo6000x4000", kScreen, 6000, 4000, 27, 1620, 1080, {150, 0}},
    {"Panorama4000x1000FillsTheWidth", kScreen, 4000, 1000, 48, 1920, 480, {0, 300}},
    {"OddMarginLeavesThePixelBelow", kScreen, 1000, 999, 108, 1080, 1078, {420, 1}},
    {"OneByOneStopsAt10000", kScreen, 1, 1, 10000, 100, 100, {910, 490}},
    {"VeryWidePictureGivesRatio1CutToTheScreen", kScreen, 200000, 100, 1, 1920, 1, {0, 539}},
    {"PortraitScreen", ScreenSize{1080, 1920}, 640, 480, 168, 1075, 806, {2, 557}},
};

class Entering : public ::testing::TestWithParam<EnterCase> {};

TEST_P(Entering, FitsThePictureToTheWholeScreenAndCentresIt) {
  const EnterCase& c = GetParam();
  ViewerState s = Windowed(c.w, c.h);
  geometry::Presentation presentation;
  presentation.Enter(s, c.screen);
  EXPECT_TRUE(presentation.Active());
  EXPECT_EQ(View::Of(s), (View{c.ratio, 0, 0, c.xsizeI, c.ysizeI, c.screen.width, c.screen.height}));
  EXPECT_EQ(geometry::PlaceOnScreen(c.screen, s.xsizeI, s.ysizeI), c.place);
}

INSTANTIATE_TEST_SUITE_P(Table, Entering, ::testing::ValuesIn(kEnters),
                         [](const auto& info) { return info.param.name; });

// Leaving without a load gives back what the window had, whatever the
// zoom, drag and typed size did meanwhile and whatever the fit box says.
TEST(Presentation, LeavingGivesTheWindowItsViewBack) {
  for (const bool ticked : {true, false}) {
    ViewerState s = Windowed(640, 480);
    geometry::FrmSizMod2(s, kScreen, "300", "2000");  // a typed size
    const View before = View::Of(s);
    geometry::Presentation presentation;
    presentation.Enter(s, kScreen);
    geometry::StepRatio(s, false, true);
    geometry::SizeToWholeScreen(s, kScreen);
    s.dX = 400;
    presentation.Leave(s, kScreen, ticked);
    EXPECT_FALSE(presentation.Active());
    EXPECT_EQ(View::Of(s), before) << "box ticked: " << ticked;
  }
}

TEST(Presentation, APictureWithoutPixelsIsNotPresented) {
  ViewerState s;
  s.bmp0.SetSize(0, 5);
  s.ratio = 250;
  geometry::Presentation presentation;
  EXPECT_THROW(presentation.Enter(s, kScreen), platform::PlatformError);
  EXPECT_FALSE(presentation.Active());
  EXPECT_EQ(s.ratio, 250);
}

// Loads while presenting: the presentation was entered on a 640 x 480
// picture and zoomed to 250 % with the offsets moved to 7, 8.
struct LoadCase {
  std::string name;
  int w, h;
  bool ticked;
  View presented;  // after the load
  View window;     // after leaving
};
void PrintTo(const LoadCase& row, std::ostream* os) { *os << row.name; }

const LoadCase kLoads[] = {
    // The window's fit, as a load there would have done.
    {"SameSizeTickedIsFittedAgain",
     640,
     480,
     true,
     {225, 0, 0, 1440, 1080, 1920, 1080},
     {187, 0, 0, 1196, 897, 1226, 1035}},
    {"OtherSizeTickedIsFitted", 4000, 1000, true, {48, 0, 0, 1920, 480, 1920, 1080}, {43, 0, 0, 1720, 430, 1750, 568}},
    // The user's zoom and drag stay; the window gets its own ratio and
    // offsets back, sized for the new picture.
    {"SameSizeUntickedKeepsTheZoom",
     640,
     480,
     false,
     {250, 7, 8, 1600, 1080, 1920, 1080},
     {187, 17, -9, 1196, 897, 1226, 1035}},
    {"OtherSizeUntickedIsFitted",
     4000,
     1000,
     false,
     {48, 0, 0, 1920, 480, 1920, 1080},
     {187, 17, -9, 1720, 900, 1750, 1038}},
};

class LoadingWhilePresenting : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadingWhilePresenting, FitsWhereTheRatioMeansNothingAndLeavesAsAWindowLoad) {
  const LoadCase& c = GetParam();
  ViewerState s = Windowed(640, 480);
  geometry::Presentation presentation;
  presentation.Enter(s, kScreen);
  s.ratio = 250;
  s.dX = 7;
  s.dY = 8;
  geometry::SizeToWholeScreen(s, kScreen);
  s.bmp0.SetSize(c.w, c.h);
  presentation.Loaded(s, kScreen, c.ticked);
  EXPECT_EQ(View::Of(s), c.presented);
  presentation.Leave(s, kScreen, c.ticked);
  EXPECT_EQ(View::Of(s), c.window);
}

INSTANTIATE_TEST_SUITE_P(Table, LoadingWhilePresenting, ::testing::ValuesIn(kLoads),
                         [](const auto& info) { return info.param.name; });

// The size remembered is that of the picture last fitted: back on the
// first size after a refit, the ratio fitted for the second one stays.
TEST(Presentation, ASecondPictureOfTheNewSizeKeepsItsZoom) {
  ViewerState s = Windowed(640, 480);
  geometry::Presentation presentation;
  presentation.Enter(s, kScreen);
  s.bmp0.SetSize(4000, 1000);
  presentation.Loaded(s, kScreen, false);
  ASSERT_EQ(s.ratio, 48);
  s.ratio = 60;
  s.bmp0.SetSize(4000, 1000);
  presentation.Loaded(s, kScreen, false);
  EXPECT_EQ(s.ratio, 60);
  s.bmp0.SetSize(640, 480);
  presentation.Loaded(s, kScreen, false);
  EXPECT_EQ(s.ratio, 225);
}

struct SizeCase {
  std::string name;
  int w, h, ratio;
  int xsizeI, ysizeI;
  ScreenPoint place;
};
void PrintTo(const SizeCase& row, std::ostream* os) { *os << row.name; }

// The standard sizing while presenting cuts the area to the whole screen,
// not to the window's allowance, and an area larger than the screen (the
// whole-picture save, a typed size) is placed from the screen's corner.
const SizeCase kSizes[] = {
    {"SmallAreaIsCentred", 640, 480, 100, 640, 480, {640, 300}},
    {"AreaIsCutToTheWholeScreen", 640, 480, 300, 1920, 1080, {0, 0}},
    {"TallAreaIsCutInHeightOnly", 640, 480, 200, 1280, 960, {320, 60}},
    {"LongPictureAtTopRatioDoesNotOverflow", 300000, 1, 10000, 1920, 100, {0, 490}},
    {"TinyPictureAtLowRatioHasAnEmptyArea", 50, 50, 1, 0, 0, {960, 540}},
};

class SizingWhilePresenting : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizingWhilePresenting, CutsToTheScreenAndCentres) {
  const SizeCase& c = GetParam();
  ViewerState s;
  s.bmp0.SetSize(c.w, c.h);
  s.ratio = c.ratio;
  geometry::SizeToWholeScreen(s, kScreen);
  EXPECT_EQ(s.xsizeI, c.xsizeI);
  EXPECT_EQ(s.ysizeI, c.ysizeI);
  EXPECT_EQ(s.xsizeF, 1920);
  EXPECT_EQ(s.ysizeF, 1080);
  EXPECT_EQ(geometry::PlaceOnScreen(kScreen, s.xsizeI, s.ysizeI), c.place);
}

INSTANTIATE_TEST_SUITE_P(Table, SizingWhilePresenting, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return info.param.name; });

TEST(PlaceOnScreen, AnAreaLargerThanTheScreenStartsAtItsCorner) {
  EXPECT_EQ(geometry::PlaceOnScreen(kScreen, 15000, 15000), (ScreenPoint{0, 0}));
  EXPECT_EQ(geometry::PlaceOnScreen(kScreen, 15000, 100), (ScreenPoint{0, 490}));
  EXPECT_EQ(geometry::PlaceOnScreen(kScreen, 100, 1081), (ScreenPoint{910, 0}));
}

}  // namespace
