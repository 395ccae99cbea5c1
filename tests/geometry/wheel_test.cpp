// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "wheel.h"

using namespace morlinde;

namespace {

// Checks how wheel movement becomes whole notches and how notches move the picture. WheelNotches
// gathers deltas, 120 to a notch, and keeps the rest for the next call, so its rows list a
// sequence of events. PanByWheel takes notches already counted and changes the offsets of a
// ViewerState by an amount that depends on area and ratio. Both are driven by tables, with a
// separate test for Forget.
struct NotchCase {
  std::string name;
  std::vector<int> deltas;
  std::vector<int> notches;  // after each delta
};
void PrintTo(const NotchCase& row, std::ostream* os) { *os << row.name; }

class WheelNotches : public ::testing::TestWithParam<NotchCase> {};

TEST_P(WheelNotches, GathersPartsIntoWholeNotches) {
  const NotchCase& c = GetParam();
  // One object takes all deltas of a row, since the carried rest is what is tested. The qualifier
  // is needed because the fixture has the same name.
  geometry::WheelNotches wheel;
  std::vector<int> taken;
  for (int delta : c.deltas) taken.push_back(wheel.Take(delta));
  EXPECT_EQ(taken, c.notches);
}

// In the turning row 60 gives nothing, -120 leaves -60, and another -60 completes -1. In the last
// row the first delta leaves a rest of 7, so adding the second exceeds the range of int and the
// sum needs a wider type.
const NotchCase kNotches[] = {
    {"OneNotchAway", {120}, {1}},
    {"OneNotchToward", {-120}, {-1}},
    {"TwoNotchesInOneEvent", {240}, {2}},
    {"ThirdsMakeANotch", {40, 40, 40, 40}, {0, 0, 1, 0}},
    {"TheRestCarriesOver", {100, 100, 100}, {0, 1, 1}},
    {"TurningBackSpendsTheRest", {60, -120, -60}, {0, 0, -1}},
    {"SmallPartsToward", {-50, -50, -50}, {0, 0, -1}},
    {"HugeDeltasDoNotWrap",
     {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
     {std::numeric_limits<int>::max() / 120, std::numeric_limits<int>::max() / 120}},
};

INSTANTIATE_TEST_SUITE_P(Rows, WheelNotches, ::testing::ValuesIn(kNotches),
                         [](const auto& info) { return info.param.name; });

// Without Forget the second 100 would complete a notch. The final 20 shows that gathering starts
// again from 0: 100 + 20 makes one.
TEST(WheelNotchesForget, DropsTheGatheredParts) {
  geometry::WheelNotches wheel;
  EXPECT_EQ(wheel.Take(100), 0);
  wheel.Forget();
  EXPECT_EQ(wheel.Take(100), 0);
  EXPECT_EQ(wheel.Take(20), 1);
}

// Offsets and expected values are in source pixels, while the area is in shown pixels, so the
// ratio converts between them.
struct PanCase {
  std::string name;
  int ratio, xsizeI, ysizeI, dX, dY;
  int notchesX, notchesY;
  int expectedX, expectedY;
};
void PrintTo(const PanCase& row, std::ostream* os) { *os << row.name; }

class PanByWheel : public ::testing::TestWithParam<PanCase> {};

TEST_P(PanByWheel, MovesATenthOfTheAreaPerNotch) {
  const PanCase& c = GetParam();
  ViewerState s;
  s.ratio = c.ratio;
  s.xsizeI = c.xsizeI;
  s.ysizeI = c.ysizeI;
  s.dX = c.dX;
  s.dY = c.dY;
  geometry::PanByWheel(s, c.notchesX, c.notchesY);
  EXPECT_EQ(s.dX, c.expectedX);
  EXPECT_EQ(s.dY, c.expectedY);
  EXPECT_EQ(s.ratio, c.ratio);
  EXPECT_EQ(s.xsizeI, c.xsizeI);
}

constexpr int kMin = std::numeric_limits<int>::min();

// The step for one notch is cut to a whole number before it is multiplied: 148 * 100 / 50 / 10
// gives 29, and three notches give 87, not 88. A step that would be 0 becomes 1, and a sum below
// the int range stops at its minimum.
const PanCase kPans[] = {
    // Toward the user: the picture moves up, the offset falls.
    {"TowardTheUserShowsWhatLiesBelow", 100, 400, 300, 5, 0, 0, -1, 5, -30},
    {"AwayTwiceAtTwoHundred", 200, 400, 300, 0, 0, 0, 2, 0, 30},
    // 400 * 100 / 187 / 10 = 21.39...
    {"TheTenthDropsItsFraction", 187, 400, 300, 0, 0, -1, 0, -21, 0},
    {"BothAxesEachByItsOwnSize", 50, 203, 148, 0, 0, 1, -3, 40, -87},
    // A tenth of 9 source pixels is less than one.
    {"DeepZoomStillMovesOnePixel", 10000, 900, 900, 0, 0, 0, -1, 0, -1},
    {"SaturatesLikeADrag", 100, 300, 300, 0, kMin + 5, 0, -1, 0, kMin},
};

INSTANTIATE_TEST_SUITE_P(Rows, PanByWheel, ::testing::ValuesIn(kPans),
                         [](const auto& info) { return info.param.name; });

}  // namespace
