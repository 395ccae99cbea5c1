// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "keep_on_screen.h"

using namespace morlinde;
using geometry::ScreenPoint;
using geometry::ScreenRect;

namespace {

// Checks where KeepOnScreen puts a window frame within a screen area. Each row gives an area, a
// frame and the expected top left corner, and one test compares both coordinates, since each axis
// is settled by itself.
constexpr ScreenRect kFullHd{0, 0, 1920, 1080};

struct OnScreenCase {
  std::string name;
  ScreenRect area;
  ScreenRect frame;
  ScreenPoint expected;
};
void PrintTo(const OnScreenCase& row, std::ostream* os) { *os << row.name; }

class KeepOnScreen : public ::testing::TestWithParam<OnScreenCase> {};

TEST_P(KeepOnScreen, MovesJustEnough) {
  const OnScreenCase& c = GetParam();
  const ScreenPoint at = geometry::KeepOnScreen(c.area, c.frame);
  EXPECT_EQ(at.x, c.expected.x);
  EXPECT_EQ(at.y, c.expected.y);
}

// Rectangles are left, top, width, height. A frame past the far edge moves to area start plus area
// size minus frame size: 1920 - 1290 = 630, or 1920 + 1280 - 800 = 2400 on the second screen. The
// near edge wins when both cannot hold: under the panel 27 + 1053 - 1060 = 20 would lie above the
// area, so 27 is expected.
const OnScreenCase kCases[] = {
    {"FittingWindowStays", kFullHd, {197, 111, 710, 330}, {197, 111}},
    {"TouchingTheEdgesStays", kFullHd, {1210, 750, 710, 330}, {1210, 750}},
    // A fitted picture's window from the start-up place.
    {"PastTheBottomMovesUp", kFullHd, {197, 111, 1290, 1038}, {197, 42}},
    {"PastTheRightMovesLeft", kFullHd, {800, 111, 1290, 500}, {630, 111}},
    {"PastBothMovesBoth", kFullHd, {1000, 500, 1290, 1038}, {630, 42}},
    {"OffTheLeftMovesRight", kFullHd, {-50, 111, 710, 330}, {0, 111}},
    {"TallerThanTheAreaKeepsItsTopOnScreen", kFullHd, {197, 111, 710, 1200}, {197, 0}},
    {"WiderThanTheAreaKeepsItsLeftOnScreen", kFullHd, {300, 0, 2000, 500}, {0, 0}},
    // A panel takes the top 27 pixels of the screen.
    {"PanelAtTheTop", {0, 27, 1920, 1053}, {197, 111, 1290, 1038}, {197, 42}},
    {"PanelAtTheTopWinsOverTheBottom", {0, 27, 1920, 1053}, {197, 111, 1290, 1060}, {197, 27}},
    {"SecondScreenToTheRight", {1920, 0, 1280, 1024}, {2500, 300, 800, 900}, {2400, 124}},
};

INSTANTIATE_TEST_SUITE_P(Rows, KeepOnScreen, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
