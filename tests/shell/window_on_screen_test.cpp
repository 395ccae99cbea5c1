// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLineEdit>
#include <QPushButton>

#include "handler_fixture.h"

namespace morlinde::testing {
namespace {

struct PlaceRow {
  const char* name;
  bool fit;
  int w, h;
  QPoint topLeft;  // of the frame, after the load
};
void PrintTo(const PlaceRow& row, std::ostream* os) { *os << row.name; }

// The screen is 1920 x 1080 and the window starts at (197, 111).
const PlaceRow kPlaces[] = {
    // 187 %: window 1226 x 1035, whose bottom would be at 1146.
    {"FittedPictureMovesUpJustEnough", true, 640, 480, {197, 45}},
    {"SmallWindowKeepsTheStartUpPlace", false, 40, 30, {197, 111}},
    // Window 1730 wide, whose right edge would be at 1927.
    {"WideWindowMovesLeftJustEnough", false, 1700, 100, {190, 111}},
};

class WindowPlace : public HandlerTest, public ::testing::WithParamInterface<PlaceRow> {};

TEST_P(WindowPlace, StaysOnTheScreenAfterALoad) {
  const PlaceRow& row = GetParam();
  Make();
  if (row.fit) {
    Load(row.w, row.h);
  } else {
    LoadUnfitted(row.w, row.h);
  }
  const QRect frame = form->frameGeometry();
  EXPECT_EQ(frame.topLeft(), row.topLeft);
  EXPECT_EQ(frame.size(), QSize(state.xsizeF, state.ysizeF));
  EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(frame));
}

INSTANTIATE_TEST_SUITE_P(Loads, WindowPlace, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandlerTest, AWindowThatShrinksStaysWhereItWasMoved) {
  Make();
  Load(640, 480);
  ASSERT_EQ(form->frameGeometry().topLeft(), QPoint(197, 45));
  QTest::mouseClick(form->Button_MM, Qt::LeftButton);
  EXPECT_LT(form->frameGeometry().height(), 1035);
  EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(197, 45));
}

// A display run that keeps the size leaves a window the user put partly
// off the screen where it is.
TEST_F(HandlerTest, ARedrawOfTheSameSizeDoesNotMoveTheWindow) {
  Make();
  LoadUnfitted(300, 200);
  form->move(1500, 900);
  ASSERT_EQ(form->frameGeometry().topLeft(), QPoint(1500, 900));
  QTest::mouseClick(form->Button_YP, Qt::LeftButton);
  EXPECT_TRUE(Redrawn());
  EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(1500, 900));
  // A zoom step changes the size and brings it back.
  QTest::mouseClick(form->Button_P, Qt::LeftButton);
  EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(form->frameGeometry()));
}

TEST_F(HandlerTest, ATypedSizeLargerThanTheScreenKeepsTheWindowOnIt) {
  Make();
  LoadUnfitted(300, 200);
  form->Edit_W->setText(QStringLiteral("3000"));
  form->Edit_H->setText(QStringLiteral("2000"));
  QTest::mouseClick(form->Image1, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(form->frameGeometry().size(), QSize(1750, 1038));
  EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(170, 42));
}

}  // namespace
}  // namespace morlinde::testing
