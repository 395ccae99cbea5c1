// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <ostream>

#include <string>

#include "errors.h"
#include "sizing.h"
#include "step_ratio.h"

using namespace morlinde;
using geometry::ScreenSize;

namespace {

// Checks how a picture's size, the ratio, the screen and typed text become the image area, the
// window and the offsets of a ViewerState. Two tables drive the common paths: a picture is
// optionally fitted and then sized by FrmSizMod1, or typed text goes through FrmSizMod2. Single
// tests add the inputs that raise, zoom changes followed by a new sizing, and FrmSizMod3. The
// state object carries everything between calls: a fit or a step sets the ratio, and the sizing
// call after it derives area and window from that ratio.
constexpr ScreenSize kScreen{1920, 1080};

// All five members are plain ints, so the braces in the tables must keep this order; a swapped
// pair would still compile.
struct Geometry {
  int ratio, xsizeI, ysizeI, xsizeF, ysizeF;
  bool operator==(const Geometry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Geometry; otherwise a failure would not print these labelled values.
void PrintTo(const Geometry& g, std::ostream* os) {
  *os << "ratio " << g.ratio << ", area " << g.xsizeI << "x" << g.ysizeI << ", window " << g.xsizeF << "x" << g.ysizeF;
}

Geometry Of(const ViewerState& s) { return {s.ratio, s.xsizeI, s.ysizeI, s.xsizeF, s.ysizeF}; }

}  // namespace

// A load: the fit when the whole-screen box is ticked, then the standard
// sizing.
struct LoadCase {
  std::string name;
  int width, height;
  bool fit;
  int ratioBefore;
  Geometry expected;
};

// Rows print as their name when a case fails.
void PrintTo(const LoadCase& row, std::ostream* os) { *os << row.name; }

class LoadSizing : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadSizing, FitsAndSizesAreaAndWindow) {
  const LoadCase& c = GetParam();
  ViewerState s;
  s.bmp0.SetSize(c.width, c.height);
  s.ratio = c.ratioBefore;
  // Offsets other than 0 make the reset visible: the fit must clear them, while sizing alone must
  // leave them.
  s.dX = 40;
  s.dY = -12;
  // The fit has to come first, because FrmSizMod1 sizes the area from the ratio it finds in the
  // state.
  if (c.fit) geometry::FitRatioToScreen(s, kScreen);
  geometry::FrmSizMod1(s, kScreen);
  EXPECT_EQ(Of(s), c.expected);
  EXPECT_EQ(s.dX, c.fit ? 0 : 40);
  EXPECT_EQ(s.dY, c.fit ? 0 : -12);
}

// On kScreen the area is cut at 1720x900, and the window adds 30 and 138 to it. For 640x480 the
// height decides the fit: 900 * 100 / 480 gives 187, less than 268 from the width, and 640 * 187 /
// 100 gives 1196. Areas up to 710 wide share the window width 710; at 711 the margin counts,
// giving 741. In the overflow row 300000 * 10000 is 3,000,000,000, more than a 32-bit int holds.
const LoadCase kLoads[] = {
    {"Fit640x480", 640, 480, true, 100, {187, 1196, 897, 1226, 1035}},
    {"Fit4000x3000", 4000, 3000, true, 100, {30, 1200, 900, 1230, 1038}},
    {"Fit1x1StopsAt10000", 1, 1, true, 100, {10000, 100, 100, 710, 238}},
    {"Fit16x16", 16, 16, true, 100, {5625, 900, 900, 930, 1038}},
    {"FitVeryWidePictureGivesRatio1", 200000, 100, true, 100, {1, 1720, 1, 1750, 139}},
    {"FitVeryTallPictureGivesRatio1", 100, 100000, true, 100, {1, 1, 900, 710, 1038}},
    {"NoFitKeepsRatioAndOffsets", 640, 480, false, 250, {250, 1600, 900, 1630, 1038}},
    {"Area700GetsTheNarrowestWindow", 700, 100, false, 100, {100, 700, 100, 710, 238}},
    {"Area710GetsTheNarrowestWindow", 710, 100, false, 100, {100, 710, 100, 710, 238}},
    {"Area711GetsItsOwnWidth", 711, 100, false, 100, {100, 711, 100, 741, 238}},
    {"AreaIsCutAtTheAllowance", 1720, 900, false, 100, {100, 1720, 900, 1750, 1038}},
    {"LongPictureAtTopRatioDoesNotOverflow", 300000, 1, false, 10000, {10000, 1720, 100, 1750, 238}},
    {"TinyPictureAtLowRatioHasAnEmptyArea", 50, 50, false, 1, {1, 0, 0, 710, 138}},
};

// The row names become test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, LoadSizing, ::testing::ValuesIn(kLoads),
                         [](const auto& info) { return info.param.name; });

// A side of 0 leaves no ratio to compute. The error must come before the state is written, so the
// earlier ratio and offset survive.
TEST(FitRatioToScreen, PictureWithoutPixelsRaisesAndChangesNothing) {
  for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
    ViewerState s;
    s.bmp0.SetSize(w, h);
    s.ratio = 250;
    s.dX = 3;
    EXPECT_THROW(geometry::FitRatioToScreen(s, kScreen), platform::PlatformError);
    EXPECT_EQ(s.ratio, 250);
    EXPECT_EQ(s.dX, 3);
  }
}

// The screen is smaller than the 200 and 180 pixels kept off its sides, so the allowance would be
// -50 by -80; the area must stop at 0.
TEST(FrmSizMod1, NeverGivesANegativeAreaOnATinyScreen) {
  ViewerState s;
  s.bmp0.SetSize(640, 480);
  geometry::FrmSizMod1(s, ScreenSize{150, 100});
  EXPECT_EQ(s.xsizeI, 0);
  EXPECT_EQ(s.ysizeI, 0);
}

// The step adds 10 to the fitted 187. At 197 the width is 640 * 197 / 100 = 1260, but the height
// of 945 is cut to 900, so the picture no longer fits whole.
TEST(ZoomStepThenSizing, CoarseUpFrom187On640x480) {
  ViewerState s;
  s.bmp0.SetSize(640, 480);
  geometry::FitRatioToScreen(s, kScreen);
  geometry::FrmSizMod1(s, kScreen);
  geometry::StepRatio(s, false, true);
  geometry::FrmSizMod1(s, kScreen);
  EXPECT_EQ(Of(s), (Geometry{197, 1260, 900, 1290, 1038}));
}

TEST(ZoomStepThenSizing, ActualSizeReplacesATypedSize) {
  ViewerState s;
  s.bmp0.SetSize(640, 480);
  s.ratio = 187;
  s.dX = 50;
  // The typed size overrides the area without touching the ratio; the later ActualSize and
  // FrmSizMod1 must leave no trace of it.
  geometry::FrmSizMod2(s, kScreen, "3000", "2000");
  geometry::ActualSize(s);
  geometry::FrmSizMod1(s, kScreen);
  EXPECT_EQ(Of(s), (Geometry{100, 640, 480, 710, 618}));
  EXPECT_EQ(s.dX, 0);
}

// The typed size of the two size boxes.
struct TypedCase {
  std::string name;
  std::string width, height;
  int xsizeI, ysizeI, xsizeF, ysizeF;
};

// Rows print as their name when a case fails.
void PrintTo(const TypedCase& row, std::ostream* os) { *os << row.name; }

class TypedSizing : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedSizing, SetsAreaAndWindow) {
  const TypedCase& c = GetParam();
  ViewerState s;
  // These are the values the rows with an empty box expect back. No picture is set, since the
  // typed size alone decides the area.
  s.xsizeI = 321;
  s.ysizeI = 123;
  s.xsizeF = 710;
  s.ysizeF = 261;
  s.ratio = 187;
  geometry::FrmSizMod2(s, kScreen, c.width, c.height);
  EXPECT_EQ(Of(s), (Geometry{187, c.xsizeI, c.ysizeI, c.xsizeF, c.ysizeF}));
}

// Each typed side is held within 10 to 15000, and the area keeps that size even when it exceeds
// the screen. Only the window is cut: 3000x2000 keeps its area but gets 1750x1038.
const TypedCase kTyped[] = {
    {"BelowTheSmallestIsRaised", "5", "100", 10, 100, 710, 238},
    {"AboveTheLargestIsCut", "20000", "100", 15000, 100, 1750, 238},
    {"HeightAboveTheLargestIsCut", "100", "99999", 100, 15000, 710, 1038},
    {"LargerThanTheScreenKeepsTheWindowOnIt", "3000", "2000", 3000, 2000, 1750, 1038},
    {"JustBelowTheAllowance", "1719", "899", 1719, 899, 1749, 1037},
    {"AtTheAllowance", "1720", "900", 1720, 900, 1750, 1038},
    {"NegativeIsRaised", "-40", "-1", 10, 10, 710, 148},
    {"BlanksAndSignAreRead", " +800 ", "600", 800, 600, 830, 738},
    {"EmptyHeightChangesNothing", "800", "", 321, 123, 710, 261},
    {"EmptyWidthChangesNothing", "", "600", 321, 123, 710, 261},
};

INSTANTIATE_TEST_SUITE_P(Table, TypedSizing, ::testing::ValuesIn(kTyped),
                         [](const auto& info) { return info.param.name; });

TEST(FrmSizMod2, TextThatIsNoIntegerRaisesAndChangesNothing) {
  // A lone blank counts as bad text, unlike an empty box, which changes nothing. The last value
  // has digits only but is too large for an int.
  for (const auto& [w, h] :
       {std::pair{"12a", "100"}, std::pair{"100", "1x"}, std::pair{" ", "100"}, std::pair{"100", "99999999999"}}) {
    ViewerState s;
    s.xsizeI = 321;
    s.ysizeI = 123;
    EXPECT_THROW(geometry::FrmSizMod2(s, kScreen, w, h), platform::ConvertError) << w << " x " << h;
    EXPECT_EQ(s.xsizeI, 321);
    EXPECT_EQ(s.ysizeI, 123);
  }
}

// The width, 4000 * 500 / 100 = 20000, is cut to 15000, while the height lands exactly on 15000.
// Unlike FrmSizMod1, the area is not cut to the screen, and the offsets return to 0.
TEST(FrmSizMod3, WholePictureAt500IsCutTo15000Square) {
  ViewerState s;
  s.bmp0.SetSize(4000, 3000);
  s.ratio = 500;
  s.dX = -70;
  s.dY = 20;
  geometry::FrmSizMod3(s, kScreen);
  EXPECT_EQ(Of(s), (Geometry{500, 15000, 15000, 1750, 1038}));
  EXPECT_EQ(s.dX, 0);
  EXPECT_EQ(s.dY, 0);
}

TEST(FrmSizMod3, SmallWholePictureGetsAFittingWindow) {
  ViewerState s;
  s.bmp0.SetSize(4000, 3000);
  s.ratio = 10;
  geometry::FrmSizMod3(s, kScreen);
  EXPECT_EQ(Of(s), (Geometry{10, 400, 300, 710, 438}));
}
