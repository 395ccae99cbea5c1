// SPDX-License-Identifier: GPL-3.0-or-later
#include <vector>

#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>

#include "handler_fixture.h"
#include "spin_edit.h"

namespace morlinde::testing {
namespace {

// Wheel turns over the image area are checked to pan or zoom the picture, and turns elsewhere to
// leave it alone. Turn builds an event and delivers it straight to a widget; the tests then read
// the ratio and the offsets from the shared state and ask whether a redraw took place. A table
// covers the plain cases with a 400 x 300 picture, and single tests cover part notches, the upper
// limit, an empty window and the tool bars.
class WheelTest : public HandlerTest {
 protected:
  // One wheel event with the pointer at `at` in the image area.
  static void Turn(QWidget* over, QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers) {
    QWheelEvent wheel(QPointF(at), QPointF(over->mapToGlobal(at)), QPoint(), angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    // sendEvent returns only after the handler has run, so the state can be checked on the next
    // line.
    QCoreApplication::sendEvent(over, &wheel);
  }
};

// The expected values hold after the last of the turns, not after each one.
struct WheelRow {
  const char* name;
  Qt::KeyboardModifiers modifiers;
  std::vector<QPoint> turns;  // angle deltas, one event each
  int ratio, dX, dY;          // from 100, 0, 0
};
void PrintTo(const WheelRow& row, std::ostream* os) { *os << row.name; }

// A 400 x 300 picture at 100 %: a tenth of the area is 40 x 30 source
// pixels.  The pointer is at (101, 50).
const WheelRow kWheels[] = {
    {"TowardTheUserShowsWhatLiesBelow", Qt::NoModifier, {{0, -120}}, 100, 0, -30},
    {"AwayFromTheUserShowsWhatLiesAbove", Qt::NoModifier, {{0, 120}}, 100, 0, 30},
    {"ShiftPansAcross", Qt::ShiftModifier, {{0, -120}}, 100, -40, 0},
    {"ShiftTurnedSidewaysBySystemPansAcross", Qt::ShiftModifier, {{-120, 0}}, 100, -40, 0},
    {"SidewaysWheelPansAcross", Qt::NoModifier, {{120, 0}}, 100, 40, 0},
    {"PartsOfANotchGather", Qt::NoModifier, {{0, -60}, {0, -60}}, 100, 0, -30},
    // Pixel 101 showed 101; at 101 % it shows 100 - dX.
    {"CtrlAwayZoomsInAboutThePointer", Qt::ControlModifier, {{0, 120}}, 101, -1, 0},
    // 101 * 100 / 99 = 102.02 and 50 * 100 / 99 = 50.51.
    {"CtrlTowardZoomsOutAboutThePointer", Qt::ControlModifier, {{0, -120}}, 99, 1, 1},
    {"CtrlTwoNotchesAreTwoFineSteps", Qt::ControlModifier, {{0, 240}}, 102, -2, 0},
    {"CtrlShiftStillZooms", Qt::ControlModifier | Qt::ShiftModifier, {{0, 120}}, 101, -1, 0},
};

// HandlerTest already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second base.
class WheelTable : public WheelTest, public ::testing::WithParamInterface<WheelRow> {};

TEST_P(WheelTable, PansOrZoomsAndRedraws) {
  const WheelRow& row = GetParam();
  Make();
  LoadUnfitted(400, 300);
  for (const QPoint& angle : row.turns) Turn(form->Image1, {101, 50}, angle, row.modifiers);
  EXPECT_EQ(state.ratio, row.ratio);
  EXPECT_EQ(state.dX, row.dX);
  // For two Ctrl notches y moves from 50 to 49.50 and then to 49.02. Neither step reaches half a
  // pixel, so dY stays 0, although one jump to 102 % would come to nearly a whole pixel.
  EXPECT_EQ(state.dY, row.dY);
  EXPECT_TRUE(Redrawn());
  // Standard sizing from the ratio reached, as the zoom buttons do.
  EXPECT_EQ(state.xsizeI, 400 * row.ratio / 100);
  // The division drops the fraction: 99 % gives 396 x 297, and 101 % gives 404 x 303.
  EXPECT_EQ(state.ysizeI, 300 * row.ratio / 100);
  EXPECT_TRUE(ShowsState());
}

INSTANTIATE_TEST_SUITE_P(Turns, WheelTable, ::testing::ValuesIn(kWheels),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WheelTest, APartOfANotchWaitsForTheRest) {
  Make();
  LoadUnfitted(400, 300);
  Turn(form->Image1, {10, 10}, {0, -50}, Qt::ControlModifier);
  EXPECT_FALSE(Redrawn());
  EXPECT_EQ(state.ratio, 100);
  // The remainder is kept between events: -50 and -70 make -120, one full notch, and so one fine
  // step down to 99.
  Turn(form->Image1, {10, 10}, {0, -70}, Qt::ControlModifier);
  EXPECT_TRUE(Redrawn());
  EXPECT_EQ(state.ratio, 99);
}

TEST_F(WheelTest, ZoomAtTheLimitRedrawsWithoutMoving) {
  Make();
  LoadUnfitted(10, 10);
  // Set after the load, so that the turn starts from the upper limit. The turn of 360 is three
  // notches, none of which may raise the ratio or shift dX.
  state.ratio = 10000;
  state.dX = 3;
  Turn(form->Image1, {500, 500}, {0, 360}, Qt::ControlModifier);
  EXPECT_EQ(state.ratio, 10000);
  EXPECT_EQ(state.dX, 3);
  EXPECT_TRUE(Redrawn());
}

TEST_F(WheelTest, NothingHappensWithoutAPicture) {
  Make();
  Turn(form->Image1, {10, 10}, {0, -120}, Qt::NoModifier);
  Turn(form->Image1, {10, 10}, {0, 120}, Qt::ControlModifier);
  EXPECT_EQ(state.ratio, 100);
  EXPECT_EQ(state.dY, 0);
  EXPECT_FALSE(Redrawn());
}

// The wheel over the tool bars is no panning of the picture.
TEST_F(WheelTest, TheWheelElsewhereLeavesThePicture) {
  Make();
  LoadUnfitted(400, 300);
  Turn(form->SpinEdit_T->Editor(), {5, 5}, {0, -120}, Qt::NoModifier);
  Turn(form->Button_YP, {5, 5}, {0, 120}, Qt::ControlModifier);
  EXPECT_EQ(state.dY, 0);
  EXPECT_EQ(state.ratio, 100);
  EXPECT_EQ(form->SpinEdit_T->Text(), QStringLiteral("3"));
  EXPECT_FALSE(Redrawn());
}

}  // namespace
}  // namespace morlinde::testing
