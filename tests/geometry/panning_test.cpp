// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <ostream>

#include <limits>
#include <string>

#include "errors.h"
#include "panning.h"
#include "sizing.h"

using namespace morlinde;
using geometry::ScreenSize;

namespace {

// Checks dragging a picture with the mouse: a press records the point, a release turns the travel
// into source pixels added to dX and dY, and EndRelease clears mouse_down. The tables cover press
// and drag arithmetic through a ViewerState passed from call to call. ReleaseHandler then joins
// the release to the typed window size, where the order of the calls decides what remains after an
// error.
constexpr ScreenSize kScreen{1920, 1080};

// The window's release handler as the geometry expects it to be written.
// Returns how many redraws it asked for.
int ReleaseHandler(ViewerState& s, int X, int Y, std::string_view w, std::string_view h) {
  int redraws = 0;
  if (geometry::ReleaseOnImage(s, X, Y)) {
    geometry::FrmSizMod2(s, kScreen, w, h);
    ++redraws;  // ImgDisp
  }
  // Reached with or without a press, but not when FrmSizMod2 throws, which leaves mouse_down set.
  geometry::EndRelease(s);
  return redraws;
}

}  // namespace

struct PressCase {
  std::string name;
  int ratio, dX, dY, X, Y;
  std::string comPos;
};

// Rows print as their name when a case fails.
void PrintTo(const PressCase& row, std::ostream* os) { *os << row.name; }

class PressOnImage : public ::testing::TestWithParam<PressCase> {};

TEST_P(PressOnImage, RecordsThePointAndTheSourcePixel) {
  const PressCase& c = GetParam();
  ViewerState s;
  s.ratio = c.ratio;
  s.dX = c.dX;
  s.dY = c.dY;
  geometry::PressOnImage(s, c.X, c.Y);
  EXPECT_EQ(s.ComPos, c.comPos);
  EXPECT_EQ(s.sX, c.X);
  EXPECT_EQ(s.sY, c.Y);
  EXPECT_TRUE(s.mouse_down);
  EXPECT_EQ(s.dX, c.dX);  // a press moves nothing
}

// The source pixel is the point times 100 over ratio, truncated, minus the offset. At 187 the X is
// 10000 / 187 = 53, then 53 - 10 = 43. The last row gives 1 + 2147483648, which needs a type wider
// than a 32-bit int.
const PressCase kPresses[] = {
    {"At200", 200, 0, 0, 100, 50, " (X:50 Y:25)"},
    {"QuotientFirstThenOffset", 187, 10, -5, 100, 50, " (X:43 Y:31)"},
    {"DraggedPastTheCornerGivesNegative", 100, 30, 40, 5, 6, " (X:-25 Y:-34)"},
    {"At1Percent", 1, 0, 0, 3, 7, " (X:300 Y:700)"},
    {"OffsetAtTheLimitDoesNotWrap", 100, std::numeric_limits<int>::min(), 0, 1, 0, " (X:2147483649 Y:0)"},
};

INSTANTIATE_TEST_SUITE_P(Table, PressOnImage, ::testing::ValuesIn(kPresses),
                         [](const auto& info) { return info.param.name; });

struct DragCase {
  std::string name;
  int ratio, fromX, fromY, toX, toY;
  int dX, dY;  // offsets after the drag, from 0, 0
};

// Rows print as their name when a case fails.
void PrintTo(const DragCase& row, std::ostream* os) { *os << row.name; }

class Drag : public ::testing::TestWithParam<DragCase> {};

TEST_P(Drag, MovesTheOffsetsBySourcePixels) {
  const DragCase& c = GetParam();
  ViewerState s;
  s.ratio = c.ratio;
  geometry::PressOnImage(s, c.fromX, c.fromY);
  EXPECT_TRUE(geometry::ReleaseOnImage(s, c.toX, c.toY));
  EXPECT_EQ(s.dX, c.dX);
  EXPECT_EQ(s.dY, c.dY);
  EXPECT_TRUE(s.mouse_down);  // the caller ends the release
  geometry::EndRelease(s);
  EXPECT_FALSE(s.mouse_down);
}

// A drag of 150 screen pixels at 187 is 80.2 source pixels. Leftward it must give -80, where
// rounding down would give -81.
const DragCase kDrags[] = {
    {"RightAndUpAt200", 200, 100, 100, 200, 60, 50, -20},
    {"LeftAt187TruncatesTowardZero", 187, 300, 10, 150, 10, -80, 0},
    {"RightAt187TruncatesTowardZero", 187, 150, 10, 300, 10, 80, 0},
    {"ClickWithoutMovingKeepsTheOffsets", 187, 40, 40, 40, 40, 0, 0},
    {"At1PercentOnePixelIsAHundred", 1, 0, 0, 1, -1, 100, -100},
};

INSTANTIATE_TEST_SUITE_P(Table, Drag, ::testing::ValuesIn(kDrags), [](const auto& info) { return info.param.name; });

TEST(ReleaseOnImage, WithoutAPressChangesNothing) {
  ViewerState s;
  s.ratio = 200;
  s.dX = 5;
  EXPECT_FALSE(geometry::ReleaseOnImage(s, 300, 300));
  EXPECT_EQ(s.dX, 5);
  EXPECT_EQ(s.dY, 0);
}

TEST(ReleaseOnImage, OffsetsSaturateInsteadOfWrapping) {
  ViewerState s;
  s.ratio = 1;
  s.dX = std::numeric_limits<int>::max() - 10;
  geometry::PressOnImage(s, 0, 0);
  // At ratio 1 this drag is worth 1500000 source pixels, far beyond the 10 left below the maximum.
  geometry::ReleaseOnImage(s, 15000, 0);
  EXPECT_EQ(s.dX, std::numeric_limits<int>::max());
}

TEST(ReleaseHandler, AppliesTheTypedSizeAfterTheDrag) {
  ViewerState s;
  s.ratio = 200;
  geometry::PressOnImage(s, 100, 100);
  EXPECT_EQ(ReleaseHandler(s, 200, 60, "3000", "2000"), 1);
  EXPECT_EQ(s.dX, 50);
  EXPECT_EQ(s.xsizeI, 3000);
  // The window's width is limited by the screen while the image area keeps the typed 3000.
  EXPECT_EQ(s.xsizeF, 1750);
  EXPECT_FALSE(s.mouse_down);
  // A second release without a press neither moves nor redraws.
  EXPECT_EQ(ReleaseHandler(s, 0, 0, "3000", "2000"), 0);
  // A release still measured from the old press at 100 would have taken 50 off and left 0.
  EXPECT_EQ(s.dX, 50);
}

TEST(ReleaseHandler, BadSizeTextRaisesAfterTheOffsetsMovedAndKeepsThePress) {
  ViewerState s;
  s.ratio = 200;
  s.xsizeI = 400;
  geometry::PressOnImage(s, 100, 100);
  EXPECT_THROW(ReleaseHandler(s, 200, 60, "abc", "300"), platform::ConvertError);
  EXPECT_EQ(s.dX, 50);
  EXPECT_EQ(s.dY, -20);
  EXPECT_EQ(s.xsizeI, 400);
  EXPECT_TRUE(s.mouse_down);
  // The next release still finds the old press and moves by the drag from it.
  EXPECT_EQ(ReleaseHandler(s, 100, 100, "640", "480"), 1);
  // This release is on the press point, so the travel is zero. Measured from the failed release at
  // 200, 60 it would have brought both offsets back to 0.
  EXPECT_EQ(s.dX, 50);
  EXPECT_EQ(s.dY, -20);
  EXPECT_EQ(s.xsizeI, 640);
  EXPECT_FALSE(s.mouse_down);
}
