// SPDX-License-Identifier: GPL-3.0-or-later
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "handler_fixture.h"

namespace morlinde::testing {
namespace {

using ButtonOf = QPushButton* shell::TSDIAppForm::*;
using F = shell::TSDIAppForm;

// Zoom buttons are pressed here and the ratio, the area size, the label and the redraw are
// compared with worked-out values. The table walks start from a ratio written straight into the
// state after a load, then press one button again and again. The single tests cover the cut to
// 1720 x 900, the return to actual size, a window without a picture and a picture from the
// clipboard.
struct WalkRow {
  const char* name;
  // A pointer to member, because the table is filled before any window exists; the test applies it
  // to the window it has made.
  ButtonOf button;
  int start;
  // The step follows the band the ratio is in before the press: 198 goes up by 10 to 208, which
  // then goes up by 20 to 228.
  std::vector<int> ratios;  // after each press
};
void PrintTo(const WalkRow& row, std::ostream* os) { *os << row.name; }

// A few walks across band edges and the limits; the step rule itself is
// walked band by band without the window.
const WalkRow kWalks[] = {
    {"CoarseUpAcross200", &F::Button_PP, 180, {190, 200, 220, 240}},
    {"CoarseDownAcross100", &F::Button_MM, 110, {100, 95, 90}},
    {"CoarseUpByTheCurrentBand", &F::Button_PP, 198, {208, 228}},
    {"CoarseDownByTheCurrentBand", &F::Button_MM, 208, {188, 178}},
    {"CoarseUpCutAtTheTop", &F::Button_PP, 9800, {10000, 10000}},
    {"CoarseDownFromTheTop", &F::Button_MM, 10000, {9500}},
    {"CoarseDownStaysAtOne", &F::Button_MM, 12, {7, 6, 5, 4, 3, 2, 1, 1}},
    {"FineUp", &F::Button_P, 100, {101, 102}},
    {"FineDown", &F::Button_M, 100, {99, 98}},
};

class ZoomWalk : public HandlerTest, public ::testing::WithParamInterface<WalkRow> {};

TEST_P(ZoomWalk, EachPressStepsSizesAndRedraws) {
  const WalkRow& row = GetParam();
  Make();
  Load(12, 10);
  // Written after the load, since loading picks a ratio of its own.
  state.ratio = row.start;
  state.dX = 3;
  state.dY = -2;
  for (int expected : row.ratios) {
    QTest::mouseClick(form.get()->*row.button, Qt::LeftButton);
    // Stops the walk at the first wrong ratio, as each later value builds on it.
    ASSERT_EQ(state.ratio, expected);
    ASSERT_TRUE(Redrawn());
    EXPECT_EQ(form->Label_P->text(), QStringLiteral(" %1%").arg(expected));
    // Standard sizing from the new ratio, cut to 1720 x 900 on this screen.
    EXPECT_EQ(state.xsizeI, std::min(12 * expected / 100, 1720));
    // Width and height are cut apart: at 10000 % the area is 1200 wide, within the limit, but 1000
    // high and so cut to 900. At 7 % both divisions give 0, and a 0 x 0 area is expected.
    EXPECT_EQ(state.ysizeI, std::min(10 * expected / 100, 900));
    EXPECT_EQ(form->Image1->size(), QSize(state.xsizeI, state.ysizeI));
  }
  EXPECT_EQ(state.dX, 3);  // a step keeps the offsets
  EXPECT_EQ(state.dY, -2);
  EXPECT_TRUE(ShowsState());
}

INSTANTIATE_TEST_SUITE_P(Walks, ZoomWalk, ::testing::ValuesIn(kWalks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandlerTest, CoarseStepCutsTheAreaToTheScreenAllowance) {
  Make();
  Load(640, 480);
  // The largest ratio whose height still fits: 480 * 187 / 100 is 897, while 188 would give 902,
  // over the 900 allowed.
  ASSERT_EQ(state.ratio, 187);
  QTest::mouseClick(form->Button_PP, Qt::LeftButton);
  EXPECT_EQ(state.ratio, 197);
  // 640 * 197 / 100 is 1260, which fits; 480 * 197 / 100 is 945, which is cut to 900.
  EXPECT_EQ(form->Image1->geometry(), QRect(6, 92, 1260, 900));
  // The frame and the tool bars add 30 to the width and 138 to the height of the area.
  EXPECT_EQ(form->OuterSize(), QSize(1290, 1038));
  EXPECT_EQ(form->Edit_W->text(), QStringLiteral("1260"));
  EXPECT_EQ(form->Edit_H->text(), QStringLiteral("900"));
}

TEST_F(HandlerTest, ActualSizeShowsTheCornerAtOneHundredAndReplacesATypedSize) {
  Make();
  Load(300, 200);
  state.dX = -40;
  state.dY = 25;
  state.xsizeI = 3000;  // as a typed size leaves it
  state.ysizeI = 2000;
  QTest::mouseClick(form->Button_O, Qt::LeftButton);
  EXPECT_TRUE(Redrawn());
  EXPECT_EQ(state.ratio, 100);
  EXPECT_EQ(state.dX, 0);
  EXPECT_EQ(state.dY, 0);
  EXPECT_EQ(form->Image1->size(), QSize(300, 200));
  // The height is 200 + 138, but the width is not 300 + 30: the window stays 710 wide around a
  // narrow picture.
  EXPECT_EQ(form->OuterSize(), QSize(710, 338));
  EXPECT_EQ(form->Label_P->text(), QStringLiteral(" 100%"));
  EXPECT_TRUE(ShowsState());
}

TEST_F(HandlerTest, ActualSizeOfALargePictureIsCutToTheAllowance) {
  Make();
  Load(2000, 1000);
  QTest::mouseClick(form->Button_O, Qt::LeftButton);
  EXPECT_EQ(state.ratio, 100);
  // Each side is cut by itself, so the area does not keep the 2 : 1 shape of the picture.
  EXPECT_EQ(form->Image1->size(), QSize(1720, 900));
}

TEST_F(HandlerTest, WithoutPictureZoomButtonsDoNothing) {
  Make();
  for (QPushButton* button : {form->Button_PP, form->Button_P, form->Button_M, form->Button_MM, form->Button_O}) {
    QTest::mouseClick(button, Qt::LeftButton);
  }
  EXPECT_EQ(state.ratio, 100);
  EXPECT_EQ(state.xsizeI, 203);
  EXPECT_EQ(state.ysizeI, 148);
  EXPECT_FALSE(Redrawn());
  EXPECT_EQ(form->Label_P->text(), QStringLiteral(" 100%"));  // the design text
  EXPECT_TRUE(form->Image1->Picture().Empty());
}

TEST_F(HandlerTest, ClipboardPictureZoomsLikeAnyOther) {
  Make();
  QImage image(100, 50, QImage::Format_RGB32);
  image.fill(qRgb(10, 200, 30));
  QGuiApplication::clipboard()->setImage(image);
  QTest::mouseClick(form->Button_Ci, Qt::LeftButton);
  ASSERT_EQ(state.CurrentFile, "ClipBoard");
  // Only the direction of the step matters here, so the ratio reached by the load is remembered
  // instead of being written out.
  const int ratio = state.ratio;
  QTest::mouseClick(form->Button_MM, Qt::LeftButton);
  EXPECT_LT(state.ratio, ratio);
  EXPECT_TRUE(ShowsState());
}

}  // namespace
}  // namespace morlinde::testing
