// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <ostream>

#include <string>
#include <vector>

#include "step_ratio.h"

using namespace morlinde;
using geometry::StepRatio;

namespace {

// first, first + step, ... last (step may be negative).
void Append(std::vector<int>& out, int first, int last, int step) {
  // The sign of the step picks the comparison. A step of 0 would never end once first is at or
  // above last, and last is added only if a step lands on it.
  for (int r = first; step > 0 ? r <= last : r >= last; r += step) out.push_back(r);
}

// Applies the steps to one state, so each starts from the ratio the one before left. The start
// value itself is not in the result.
std::vector<int> Walk(int from, bool decrease, bool coarse, std::size_t steps) {
  ViewerState s;
  s.ratio = from;
  std::vector<int> seen;
  for (std::size_t i = 0; i < steps; ++i) {
    StepRatio(s, decrease, coarse);
    seen.push_back(s.ratio);
  }
  return seen;
}

}  // namespace

TEST(StepRatioWalk, CoarseUpFrom100ReachesTheTopAndStays) {
  // Each band starts one of its own steps above the limit it shares with the band below: after 200
  // comes 220, after 500 comes 550.
  std::vector<int> expected;
  Append(expected, 110, 200, 10);
  Append(expected, 220, 500, 20);
  Append(expected, 550, 1000, 50);
  Append(expected, 1100, 2000, 100);
  Append(expected, 2200, 5000, 200);
  Append(expected, 5500, 10000, 500);
  // Two more entries make Walk step on from the top, where the ratio must stay at 10000.
  expected.insert(expected.end(), {10000, 10000});
  EXPECT_EQ(Walk(100, false, true, expected.size()), expected);
}

// Going down, a limit belongs to the band below it: 100 is left by 5, giving 95, and 10 by 1,
// giving 9.
TEST(StepRatioWalk, CoarseDownFrom100ReachesOneAndStays) {
  std::vector<int> expected;
  Append(expected, 95, 10, -5);
  Append(expected, 9, 1, -1);
  expected.insert(expected.end(), {1, 1});
  EXPECT_EQ(Walk(100, true, true, expected.size()), expected);
}

// Walks only the two ends: 9989 up to the top and 12 down to 1. The way down passes 10, where the
// coarse step changes but the fine one must stay 1.
TEST(StepRatioWalk, FineStepsCrossEveryBandOneByOne) {
  std::vector<int> up;
  Append(up, 9990, 10000, 1);
  up.push_back(10000);
  EXPECT_EQ(Walk(9989, false, false, up.size()), up);
  std::vector<int> down;
  Append(down, 11, 1, -1);
  down.push_back(1);
  EXPECT_EQ(Walk(12, true, false, down.size()), down);
}

// A single call of StepRatio: the ratio before, the two flags in the order the call takes them,
// and the ratio after.
struct OneStep {
  std::string name;
  int from;
  bool decrease;
  bool coarse;
  int to;
};

// Rows print as their name when a case fails.
void PrintTo(const OneStep& row, std::ostream* os) { *os << row.name; }

class StepRatioCase : public ::testing::TestWithParam<OneStep> {};

TEST_P(StepRatioCase, GivesTheExpectedRatio) {
  const OneStep& c = GetParam();
  ViewerState s;
  s.ratio = c.from;
  // Neither offset is 0, so a step that reset them would be noticed.
  s.dX = 7;
  s.dY = -3;
  StepRatio(s, c.decrease, c.coarse);
  EXPECT_EQ(s.ratio, c.to);
  EXPECT_EQ(s.dX, 7);  // a step keeps the offsets
  EXPECT_EQ(s.dY, -3);
}

// A step's size comes from the ratio it starts at, even when it crosses a limit: 208 down takes
// the 20 of its own band and lands on 188, not on a multiple of the step. Results past the end are
// cut, so 9800 + 500 gives 10000.
const OneStep kOneSteps[] = {
    {"FineUpFrom100", 100, false, false, 101},
    {"FineDownFrom100", 100, true, false, 99},
    {"CoarseUpFrom100BelongsToTheBandAbove", 100, false, true, 110},
    {"CoarseDownFrom100BelongsToTheBandBelow", 100, true, true, 95},
    {"CoarseUpFrom198UsesTheCurrentBand", 198, false, true, 208},
    {"CoarseDownFrom208UsesTheCurrentBand", 208, true, true, 188},
    {"CoarseUpFrom9800IsCutAtTheTop", 9800, false, true, 10000},
    {"CoarseUpFrom9999IsCutAtTheTop", 9999, false, true, 10000},
    {"CoarseDownFrom10000", 10000, true, true, 9500},
    {"CoarseUpFrom10000Stays", 10000, false, true, 10000},
    {"FineUpFrom10000Stays", 10000, false, false, 10000},
    {"CoarseDownFrom1Stays", 1, true, true, 1},
    {"FineDownFrom1Stays", 1, true, false, 1},
    {"CoarseUpFrom1", 1, false, true, 2},
    {"CoarseDownFrom10", 10, true, true, 9},
    {"CoarseUpFrom10", 10, false, true, 15},
    {"CoarseDownFrom11", 11, true, true, 6},
    {"CoarseUpFrom187", 187, false, true, 197},
};

INSTANTIATE_TEST_SUITE_P(Table, StepRatioCase, ::testing::ValuesIn(kOneSteps),
                         [](const auto& info) { return info.param.name; });

// The first argument is the decrease flag and the second the coarse flag. The result is a size
// without a sign: 2000 gives 200 upward and 100 downward. Zero at a limit means there is nowhere
// to go.
TEST(CalcStepRatio, StepsAreTheBandSizesAndZeroAtTheLimits) {
  EXPECT_EQ(geometry::Calc_StepRatio(0, 1, 2000), 200);
  EXPECT_EQ(geometry::Calc_StepRatio(1, 1, 2000), 100);
  EXPECT_EQ(geometry::Calc_StepRatio(1, 0, 2000), 1);
  EXPECT_EQ(geometry::Calc_StepRatio(0, 1, 10000), 0);
  EXPECT_EQ(geometry::Calc_StepRatio(1, 1, 1), 0);
}

// Unlike a step, this clears the offsets too, so all three members start away from their expected
// values.
TEST(ActualSize, ShowsThePictureFromItsCornerAt100) {
  ViewerState s;
  s.ratio = 437;
  s.dX = -120;
  s.dY = 33;
  geometry::ActualSize(s);
  EXPECT_EQ(s.ratio, 100);
  EXPECT_EQ(s.dX, 0);
  EXPECT_EQ(s.dY, 0);
}
