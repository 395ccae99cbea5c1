// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "spin_value.h"

using morlinde::platform::SpinClamp;
using morlinde::platform::SpinRange;
using morlinde::platform::SpinStepped;
using morlinde::platform::SpinValueOfText;
using morlinde::platform::SpinValueOnExit;

namespace {

// Checks the rules of a spin edit as plain functions, without a widget: reading a number from
// text, stepping it up or down, and correcting it on leaving. Each table row gives a text and a
// range with the four results expected, and one parameterised test makes the four calls. Separate
// tests cover equal bounds and the integer limit.
struct SpinCase {
  const char* name;
  const char* text;
  // In the order minimum, maximum, step.
  SpinRange range;
  int value;                // what a handler reads
  int up;                   // after one press of the up arrow
  int down;                 // after one press of the down arrow
  std::optional<int> exit;  // the text written on leaving, if any
};
void PrintTo(const SpinCase& row, std::ostream* os) { *os << row.name; }

// Steps start from the value read and are then limited: 5 in 0..6 with step 2 goes up to 7, cut to
// 6, and down to 3. A text that is no int reads as the minimum. An exit of nullopt means the text
// stays as it is, which holds for texts without a number as well as for values in range.
const SpinCase kCases[] = {
    {"InRange", "2", {1, 3, 1}, 2, 3, 1, std::nullopt},
    {"TypedAboveReadsUnclamped", "9", {1, 3, 1}, 9, 3, 3, 3},
    {"TypedBelowReadsUnclamped", "0", {1, 3, 1}, 0, 1, 1, 1},
    {"EmptyReadsMinimum", "", {0, 6, 2}, 0, 2, 0, std::nullopt},
    {"LettersReadMinimum", "x", {2, 60, 1}, 2, 3, 2, std::nullopt},
    {"StepTwoStopsAtMaximum", "5", {0, 6, 2}, 5, 6, 3, std::nullopt},
    {"NegativeTyped", "-4", {0, 5, 1}, -4, 0, 0, 0},
    {"HundredLeavesAsSixty", "100", {2, 60, 1}, 100, 60, 60, 60},
    {"BlanksAroundNumber", " 3 ", {1, 4, 1}, 3, 4, 2, std::nullopt},
    {"HugeNumberIsNoInteger", "99999999999", {1, 3, 1}, 1, 2, 1, std::nullopt},
};

class SpinValueTable : public ::testing::TestWithParam<SpinCase> {};

TEST_P(SpinValueTable, ReadsStepsAndLeaves) {
  const SpinCase& c = GetParam();
  EXPECT_EQ(SpinValueOfText(c.text, c.range), c.value);
  EXPECT_EQ(SpinStepped(c.text, +1, c.range), c.up);
  EXPECT_EQ(SpinStepped(c.text, -1, c.range), c.down);
  EXPECT_EQ(SpinValueOnExit(c.text, c.range), c.exit);
}

INSTANTIATE_TEST_SUITE_P(Rows, SpinValueTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Equal bounds mean no limit at all, not a range of one value: -7 stays -7 with both bounds at 3.
TEST(SpinClamp, EqualBoundsDoNotLimit) {
  EXPECT_EQ(SpinClamp(42, {0, 0, 1}), 42);
  EXPECT_EQ(SpinClamp(-7, {3, 3, 1}), -7);
}

// Adding 5 to the largest int would overflow, so the result stays there. The equal bounds rule out
// clamping to a range as the cause.
TEST(SpinStepped, DoesNotOverflowAtTheIntegerLimit) { EXPECT_EQ(SpinStepped("2147483647", +1, {0, 0, 5}), 2147483647); }

}  // namespace
