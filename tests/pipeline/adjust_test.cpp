// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <ostream>

#include <string>

#include "adjust.h"

using namespace morlinde;
using pipeline::AdjustButton;
using pipeline::AdjustCoefficient;

namespace {

// Drives button presses against the viewer state's colour coefficients and checks the doubles they
// leave, then checks what a reset restores. A table feeds one parameterised test that seeds a
// coefficient, presses one button repeatedly and compares the result. Separate tests cover
// rounding remainders, independence of the coefficients, and reset. The table test and the
// independence test share the mapping from button to member, in which a button outside the Y, U
// and V pairs selects CoefE.
double ViewerState::*CoefficientOf(AdjustButton b) {
  switch (b) {
    case AdjustButton::YP:
    case AdjustButton::YM:
      return &ViewerState::CoefY;
    case AdjustButton::VP:
    case AdjustButton::VM:
      return &ViewerState::CoefV;
    case AdjustButton::UP:
    case AdjustButton::UM:
      return &ViewerState::CoefU;
    default:
      return &ViewerState::CoefE;
  }
}

}  // namespace

struct PressCase {
  std::string name;
  AdjustButton button;
  double from;
  int presses;
  double expected;  // compared exactly
};

// Rows print as their name when a case fails.
void PrintTo(const PressCase& row, std::ostream* os) { *os << row.name; }

class AdjustPresses : public ::testing::TestWithParam<PressCase> {};

TEST_P(AdjustPresses, StepInDoublesThenHoldToTheLimit) {
  const PressCase& c = GetParam();
  ViewerState s;
  double ViewerState::*coefficient = CoefficientOf(c.button);
  // Replaces the fresh state's value, which matters most for CoefE: it starts at 1.0, not 0.0.
  s.*coefficient = c.from;
  for (int i = 0; i < c.presses; ++i) AdjustCoefficient(s, c.button);
  EXPECT_EQ(s.*coefficient, c.expected);
}

// Expected values are the sums of the steps as doubles: 0.1 accumulated
// drifts, and the limit is applied to the drifted sum.
const PressCase kPresses[] = {
    {"ThirtyYPGiveExactlyThree", AdjustButton::YP, 0.0, 30, 3.0},
    {"YPAtTheLimitStays", AdjustButton::YP, 3.0, 5, 3.0},
    {"TwentyNineYPDriftAboveTwoPointNine", AdjustButton::YP, 0.0, 29, 2.9000000000000012},
    {"ThirtyYMGiveExactlyMinusThree", AdjustButton::YM, 0.0, 30, -3.0},
    {"ThirtyVPGiveExactlyThree", AdjustButton::VP, 0.0, 30, 3.0},
    {"ThirtyOneVMStayAtMinusThree", AdjustButton::VM, 0.0, 31, -3.0},
    {"ThirtyUPGiveExactlyThree", AdjustButton::UP, 0.0, 30, 3.0},
    {"FortyUMStayAtMinusThree", AdjustButton::UM, 0.0, 40, -3.0},
    {"EPPFrom19Point5StopsAt20", AdjustButton::EPP, 19.5, 1, 20.0},
    {"EPFrom19Point95StopsAt20", AdjustButton::EP, 19.95, 1, 20.0},
    {"EMMFromMinus2Point5StopsAtMinus3", AdjustButton::EMM, -2.5, 1, -3.0},
    {"EMMFromOneGivesExactlyZero", AdjustButton::EMM, 1.0, 1, 0.0},
    {"TenEMFromOneLeaveAlmostZero", AdjustButton::EM, 1.0, 10, 1.3877787807814457e-16},
    {"EMDownToTheLowerLimit", AdjustButton::EM, 1.0, 60, -3.0},
    {"TwentyFiveEPPFromOneStayAtTwenty", AdjustButton::EPP, 1.0, 25, 20.0},
};

// Row names become part of the test names, so they must be unique and hold only letters, digits
// and underscores; hence "Minus" and "Point" are spelled out.
INSTANTIATE_TEST_SUITE_P(Table, AdjustPresses, ::testing::ValuesIn(kPresses),
                         [](const auto& info) { return info.param.name; });

TEST(AdjustCoefficient, TenEMPressesDoNotReachExactZero) {
  ViewerState s;
  for (int i = 0; i < 10; ++i) AdjustCoefficient(s, AdjustButton::EM);
  EXPECT_NE(s.CoefE, 0.0);
  // The window of 1.3e-16 to 1.5e-16 holds the table's 1.3877787807814457e-16 for the same ten
  // presses from 1.0.
  EXPECT_NEAR(s.CoefE, 1.4e-16, 0.1e-16);
}

// Three steps up sum to 0.30000000000000004, and three steps down from there end near 2.8e-17
// instead of zero.
TEST(AdjustCoefficient, ThreeUpThenThreeDownLeaveARemainder) {
  ViewerState s;
  for (int i = 0; i < 3; ++i) AdjustCoefficient(s, AdjustButton::YP);
  for (int i = 0; i < 3; ++i) AdjustCoefficient(s, AdjustButton::YM);
  EXPECT_NE(s.CoefY, 0.0);
  EXPECT_NEAR(s.CoefY, 2.8e-17, 0.1e-17);
}

TEST(AdjustCoefficient, EachButtonTouchesOnlyItsCoefficient) {
  for (AdjustButton b : {AdjustButton::YP, AdjustButton::VM, AdjustButton::UP, AdjustButton::EPP}) {
    ViewerState s;
    AdjustCoefficient(s, b);
    const double moved = s.*CoefficientOf(b);
    // Puts the pressed coefficient back to its default, so the four checks below hold for
    // whichever button was pressed and fail if another coefficient moved. The pressed value has to
    // be saved first, as this overwrites it.
    s.*CoefficientOf(b) = ViewerState{}.*CoefficientOf(b);
    EXPECT_NE(moved, s.*CoefficientOf(b));
    EXPECT_EQ(s.CoefY, 0.0);
    EXPECT_EQ(s.CoefU, 0.0);
    EXPECT_EQ(s.CoefV, 0.0);
    EXPECT_EQ(s.CoefE, 1.0);
  }
}

// The six fields to be reset start away from their expected values, so skipping one fails the
// test.
TEST(Reset, ReturnsCoefficientsAndOffsetsAndKeepsTheRest) {
  ViewerState s;
  s.dX = -40;
  s.dY = 12;
  s.CoefY = 1.3;
  s.CoefU = -0.2;
  s.CoefV = 3.0;
  s.CoefE = 1.4e-16;
  s.ratio = 437;
  s.AveNum = 3;
  s.SigmaY = 17.5;
  pipeline::Reset(s);
  EXPECT_EQ(s.dX, 0);
  EXPECT_EQ(s.dY, 0);
  EXPECT_EQ(s.CoefY, 0.0);
  EXPECT_EQ(s.CoefU, 0.0);
  EXPECT_EQ(s.CoefV, 0.0);
  EXPECT_EQ(s.CoefE, 1.0);
  EXPECT_EQ(s.ratio, 437);
  EXPECT_EQ(s.AveNum, 3);
  EXPECT_EQ(s.SigmaY, 17.5);
}
