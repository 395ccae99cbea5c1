// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QPushButton>

#include "handler_fixture.h"

namespace morlinde::testing {
namespace {

using ButtonOf = QPushButton* shell::TSDIAppForm::*;
using CoefOf = double ViewerState::*;
using LabelOf = QLabel* shell::TSDIAppForm::*;

// One button with the coefficient it moves and the label that shows it. The pointers to members
// let a single test body serve all rows: each is applied to the form or the state only once the
// fixture has made them.
struct AdjustRow {
  const char* name;
  ButtonOf button;
  CoefOf coef;
  LabelOf label;
  double start;
  int presses;      // the last one is at the limit when limit is set
  double expected;  // exactly
  const char* shown;
};
void PrintTo(const AdjustRow& row, std::ostream* os) { *os << row.name; }

using F = shell::TSDIAppForm;
using S = ViewerState;
const AdjustRow kAdjustRows[] = {
    // Thirty steps of 0.1 pass 3.0 slightly; the limit makes it exact, and
    // a thirty-first press stays there.
    {"BrighterToLimit", &F::Button_YP, &S::CoefY, &F::Label_YC, 0.0, 31, 3.0, " 3.0"},
    {"DarkerToLimit", &F::Button_YM, &S::CoefY, &F::Label_YC, 0.0, 31, -3.0, " -3.0"},
    {"RedderToLimit", &F::Button_VP, &S::CoefV, &F::Label_VC, 0.0, 31, 3.0, " 3.0"},
    {"LessRedToLimit", &F::Button_VM, &S::CoefV, &F::Label_VC, 0.0, 31, -3.0, " -3.0"},
    {"BluerToLimit", &F::Button_UP, &S::CoefU, &F::Label_UC, 0.0, 31, 3.0, " 3.0"},
    {"LessBlueToLimit", &F::Button_UM, &S::CoefU, &F::Label_UC, 0.0, 31, -3.0, " -3.0"},
    {"SharperCoarseCut", &F::Button_EPP, &S::CoefE, &F::Label_EC, 19.5, 2, 20.0, " 20.0"},
    {"SharperFineCut", &F::Button_EP, &S::CoefE, &F::Label_EC, 19.95, 2, 20.0, " 20.0"},
    {"SofterCoarseCut", &F::Button_EMM, &S::CoefE, &F::Label_EC, -2.5, 2, -3.0, " -3.0"},
    {"SofterCoarseToZero", &F::Button_EMM, &S::CoefE, &F::Label_EC, 1.0, 1, 0.0, " 0.0"},
    {"SharperFine", &F::Button_EP, &S::CoefE, &F::Label_EC, 1.0, 1, 1.0 + 0.1, " 1.1"},
};

class AdjustTable : public HandlerTest, public ::testing::WithParamInterface<AdjustRow> {};

TEST_P(AdjustTable, StepsAreCutAtTheLimitAndEveryPressRedraws) {
  const AdjustRow& row = GetParam();
  Make();
  LoadUnfitted();
  // The start value goes straight into the state, without a display run, so the first press has to
  // read it from there.
  state.*row.coef = row.start;
  for (int i = 0; i < row.presses; ++i) {
    QTest::mouseClick(form.get()->*row.button, Qt::LeftButton);
    // Redrawn also clears its marker, so each press is judged alone, including those at the limit
    // that change no value.
    EXPECT_TRUE(Redrawn()) << "press " << i + 1;
  }
  // The comparison is exact on purpose: a sum of thirty rounded steps of 0.1 would fail here if
  // the limit were not assigned as such.
  EXPECT_EQ(state.*row.coef, row.expected);
  EXPECT_EQ((form.get()->*row.label)->text(), QString::fromUtf8(row.shown));
  EXPECT_TRUE(ShowsState());
}

INSTANTIATE_TEST_SUITE_P(Buttons, AdjustTable, ::testing::ValuesIn(kAdjustRows),
                         [](const auto& info) { return std::string(info.param.name); });

// CoefE starts at 1.0. Since 0.1 has no exact binary form, ten subtractions end near 1.39e-16
// instead of zero, while the label rounds this to 0.0. Snapping small values to zero would break
// this test.
TEST_F(HandlerTest, TenSmallSofterStepsLeaveARemainderThatStillSharpens) {
  Make();
  LoadUnfitted();
  for (int i = 0; i < 10; ++i) QTest::mouseClick(form->Button_EM, Qt::LeftButton);
  EXPECT_NE(state.CoefE, 0.0);
  // The tolerance admits 0.4e-16 to 2.4e-16, so the remainder must also be positive.
  EXPECT_NEAR(state.CoefE, 1.4e-16, 1e-16);
  EXPECT_EQ(form->Label_EC->text(), QStringLiteral(" 0.0"));
  EXPECT_TRUE(ShowsState());
}

TEST_F(HandlerTest, WithoutPictureAdjustmentsAndResetDoNothing) {
  Make();
  for (QPushButton* button :
       {form->Button_YP, form->Button_YM, form->Button_VP, form->Button_VM, form->Button_UP, form->Button_UM,
        form->Button_EPP, form->Button_EP, form->Button_EM, form->Button_EMM, form->Button_R}) {
    QTest::mouseClick(button, Qt::LeftButton);
  }
  EXPECT_EQ(state.CoefY, 0.0);
  EXPECT_EQ(state.CoefV, 0.0);
  EXPECT_EQ(state.CoefU, 0.0);
  EXPECT_EQ(state.CoefE, 1.0);
  EXPECT_TRUE(form->Image1->Picture().Empty());
  EXPECT_FALSE(Redrawn());
  // A handler that ran would have written " 0.0", so the text without a decimal shows that none
  // got as far as the label.
  EXPECT_EQ(form->Label_YC->text(), QStringLiteral(" 0"));  // still the design text
  EXPECT_TRUE(messages.shown.empty());
}

// Each of the four coefficients is first moved off its default, and the corner is set by hand, so
// that every value the reset must restore really differs beforehand.
TEST_F(HandlerTest, ResetReturnsCoefficientsAndCornerButKeepsZoomAndModes) {
  Make();
  Load();
  QTest::mouseClick(form->Button_YP, Qt::LeftButton);
  QTest::mouseClick(form->Button_VM, Qt::LeftButton);
  QTest::mouseClick(form->Button_UP, Qt::LeftButton);
  QTest::mouseClick(form->Button_EPP, Qt::LeftButton);
  state.dX = 7;
  state.dY = -4;
  const int ratio = state.ratio;
  const double sigmaY = state.SigmaY;
  // Called only to forget the display runs of the four clicks; otherwise the check after the reset
  // would pass without a redraw.
  Redrawn();

  QTest::mouseClick(form->Button_R, Qt::LeftButton);
  EXPECT_TRUE(Redrawn());
  EXPECT_EQ(state.CoefY, 0.0);
  EXPECT_EQ(state.CoefV, 0.0);
  EXPECT_EQ(state.CoefU, 0.0);
  EXPECT_EQ(state.CoefE, 1.0);
  EXPECT_EQ(state.dX, 0);
  EXPECT_EQ(state.dY, 0);
  EXPECT_EQ(state.ratio, ratio);
  EXPECT_EQ(state.SigmaY, sigmaY);
  EXPECT_EQ(state.Hokan, "バイキュービック補間(4x4)");
  EXPECT_EQ(form->Label_YC->text(), QStringLiteral(" 0.0"));
  EXPECT_EQ(form->Label_EC->text(), QStringLiteral(" 1.0"));
  EXPECT_TRUE(ShowsState());
}

// The second picture goes through the dialog just like the first. One step from 0.0 gives exactly
// 0.1, so plain equality holds, and the label must agree with the kept value.
TEST_F(HandlerTest, CoefficientsOutliveTheNextPicture) {
  Make();
  Load();
  QTest::mouseClick(form->Button_YP, Qt::LeftButton);
  OpenByDialog(Picture(QStringLiteral("second.png"), 50, 20));
  EXPECT_EQ(state.CoefY, 0.1);
  EXPECT_EQ(form->Label_YC->text(), QStringLiteral(" 0.1"));
}

}  // namespace
}  // namespace morlinde::testing
