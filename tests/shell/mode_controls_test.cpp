// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "slide_show_timer.h"
#include "spin_edit.h"
#include "window_fixture.h"

namespace morlinde::testing {
namespace {

// Helpers for driving the mode spin edits as a user does. Label_T serves as the redraw probe: a
// display run writes its time there, so the helpers empty it and later look whether it was filled
// again.
class ModeControlsTest : public WindowTest {
 protected:
  // Returns void because ASSERT_FALSE leaves the function with a plain return. A failed assertion
  // ends only this helper, not the test that called it.
  void Load() {
    OpenByDialog(Picture(QStringLiteral("mode.png"), 40, 30));
    ASSERT_FALSE(state.bmp0.Empty());
    // The load itself has drawn the picture. Without this the first Redrawn() would report that
    // run.
    form->Label_T->clear();
  }

  // Types into the spin edit as a user would, replacing its text.
  void Type(platform::SpinEdit* spin, const QString& text) {
    spin->setFocus(Qt::MouseFocusReason);
    spin->Editor()->selectAll();
    // keyClicks with an empty string presses nothing, so the selected text has to be deleted by a
    // key of its own.
    if (text.isEmpty()) {
      QTest::keyClick(spin->Editor(), Qt::Key_Delete);
    } else {
      // Sends one key press per character, the first replacing the selection. "100" therefore
      // passes through "1" and "10".
      QTest::keyClicks(spin->Editor(), text);
    }
  }

  // Moving the focus away makes a spin edit pull its text into range, for example 100 to 60 in
  // SpinEdit_T. The button is only focused, not pressed.
  void Leave() { form->Button_EPP->setFocus(Qt::TabFocusReason); }

  // Whether a display run happened since the last call.
  bool Redrawn() {
    // Asking also resets the probe, so a second call without a run in between returns false.
    const bool ran = !form->Label_T->text().isEmpty();
    form->Label_T->clear();
    return ran;
  }

  QString Hint(QWidget* w) { return w->toolTip(); }
};

// With no picture the spin edits take the typed text, but state and hints keep the start-up
// values. Loading does not read the spin edits either, so they and the state differ until one of
// them changes.
TEST_F(ModeControlsTest, WithoutPictureNothingIsRemembered) {
  Make();
  Type(form->SpinEdit_IM, QStringLiteral("3"));
  Type(form->SpinEdit_IS, QStringLiteral("6"));
  Type(form->SpinEdit_EM, QStringLiteral("2"));
  Type(form->SpinEdit_AM, QStringLiteral("4"));
  Type(form->SpinEdit_AC, QStringLiteral("5"));
  Leave();
  EXPECT_EQ(form->SpinEdit_IM->Text(), QStringLiteral("3"));
  EXPECT_EQ(state.HokanMode, 1);
  EXPECT_EQ(state.Hokan, "バイキュービック補間(4x4)");
  EXPECT_EQ(state.Edge, "全方向(3x3)");
  EXPECT_EQ(state.Ave, "ガウシアンフィルタ(3x3)");
  EXPECT_EQ(state.AveNum, 1);
  EXPECT_EQ(Hint(form->SpinEdit_IM), QStringLiteral("補間モード=バイキュービック補間"));
  EXPECT_EQ(Hint(form->SpinEdit_AC), QStringLiteral("平滑回数=1回"));

  // The first picture is still drawn with the remembered method...
  Load();
  EXPECT_EQ(state.Hokan, "バイキュービック補間(4x4)");
  EXPECT_EQ(Hint(form->SpinEdit_IM), QStringLiteral("補間モード=バイキュービック補間"));
  // ...until an interpolation spin edit changes again.
  QTest::mouseClick(form->SpinEdit_IS->DownButton(), Qt::LeftButton);  // 6 -> 4, family still 1
  EXPECT_EQ(state.HokanMode, 1);
  EXPECT_EQ(state.Hokan, "バイキュービック補間(4x4)");
  QTest::mouseClick(form->SpinEdit_IM->DownButton(), Qt::LeftButton);  // 3 -> 2
  EXPECT_EQ(state.HokanMode, 2);
  EXPECT_EQ(state.Hokan, "スプライン補間(4x4)");
}

TEST_F(ModeControlsTest, IntervalHintFollowsAlsoWithoutPicture) {
  Make();
  // The hint follows the typed text at once, even beyond the maximum of 60, which is applied only
  // on leaving.
  Type(form->SpinEdit_T, QStringLiteral("100"));
  EXPECT_EQ(Hint(form->SpinEdit_T), QStringLiteral("スライドショー間隔=100秒"));
  Leave();
  EXPECT_EQ(form->SpinEdit_T->Text(), QStringLiteral("60"));
  EXPECT_EQ(Hint(form->SpinEdit_T), QStringLiteral("スライドショー間隔=60秒"));
  EXPECT_FALSE(form->Timer1->Enabled());
}

// Family 2 would be the spline, but size 2 gives bilinear and size 0 nearest. The arrow moves in
// steps of two, so one click goes from 2 to 0.
TEST_F(ModeControlsTest, SizesZeroAndTwoOverrideTheFamily) {
  Make();
  Load();
  QTest::mouseClick(form->SpinEdit_IM->UpButton(), Qt::LeftButton);  // family 2
  Type(form->SpinEdit_IS, QStringLiteral("2"));
  EXPECT_EQ(state.Hokan, "バイリニア補間(2x2)");
  EXPECT_EQ(Hint(form->SpinEdit_IM), QStringLiteral("補間モード=バイリニア補間"));
  EXPECT_EQ(Hint(form->SpinEdit_IS), QStringLiteral("窓枠サイズ=2x2"));
  QTest::mouseClick(form->SpinEdit_IS->DownButton(), Qt::LeftButton);
  EXPECT_EQ(state.Hokan, "最近傍補間(1x1)");
  EXPECT_TRUE(Redrawn());
}

TEST_F(ModeControlsTest, LanczosFourToSixByTheArrow) {
  Make();
  Load();
  Type(form->SpinEdit_IM, QStringLiteral("3"));
  EXPECT_EQ(state.Hokan, "ランツォシュ補間(4x4)");
  QTest::mouseClick(form->SpinEdit_IS->UpButton(), Qt::LeftButton);
  EXPECT_EQ(form->SpinEdit_IS->Text(), QStringLiteral("6"));
  EXPECT_EQ(state.Hokan, "ランツォシュ補間(6x6)");
  EXPECT_EQ(Hint(form->SpinEdit_IM), QStringLiteral("補間モード=ランツォシュ補間"));
  EXPECT_EQ(Hint(form->SpinEdit_IS), QStringLiteral("窓枠サイズ=6x6"));
  EXPECT_TRUE(Redrawn());
}

// An odd size within the range is not corrected on leaving. The method and both hints stay at 4x4
// while the edit keeps showing 5, and since its text does not change, leaving causes no second
// redraw.
TEST_F(ModeControlsTest, OddSizeKeepsMethodRenamesFamilyAndRedraws) {
  Make();
  Load();
  Type(form->SpinEdit_IS, QStringLiteral("5"));
  EXPECT_EQ(state.Hokan, "バイキュービック補間(4x4)");
  EXPECT_EQ(Hint(form->SpinEdit_IS), QStringLiteral("窓枠サイズ=4x4"));
  EXPECT_EQ(Hint(form->SpinEdit_IM), QStringLiteral("補間モード=バイキュービック補間"));
  EXPECT_TRUE(Redrawn());
  Leave();
  EXPECT_EQ(form->SpinEdit_IS->Text(), QStringLiteral("5"));
  EXPECT_FALSE(Redrawn());
}

TEST_F(ModeControlsTest, TypedZeroFamilyIsNearestUntilLeaving) {
  Make();
  Load();
  Type(form->SpinEdit_IM, QStringLiteral("0"));
  EXPECT_EQ(state.HokanMode, 0);
  EXPECT_EQ(state.Hokan, "最近傍補間(1x1)");
  EXPECT_EQ(Hint(form->SpinEdit_IM), QStringLiteral("補間モード=最近傍補間"));
  EXPECT_EQ(Hint(form->SpinEdit_IS), QStringLiteral("窓枠サイズ=1x1"));
  // Only the hint says 1x1; the size edit itself is not rewritten.
  EXPECT_EQ(form->SpinEdit_IS->Text(), QStringLiteral("4"));
  // Called for its reset alone, so that the check at the end sees only the redraw caused by
  // leaving.
  Redrawn();
  Leave();
  EXPECT_EQ(form->SpinEdit_IM->Text(), QStringLiteral("1"));
  EXPECT_EQ(state.Hokan, "バイキュービック補間(4x4)");
  EXPECT_TRUE(Redrawn());
}

// An empty edit counts as size 0, which is nearest neighbour, and stays empty while it has the
// focus.
TEST_F(ModeControlsTest, DeletedSizeReadsAsMinimum) {
  Make();
  Load();
  Type(form->SpinEdit_IS, QString());
  EXPECT_EQ(form->SpinEdit_IS->Text(), QString());
  EXPECT_EQ(state.Hokan, "最近傍補間(1x1)");
}

// Values on both sides of the range switch sharpening off, though the hints word it differently.
// Leaving goes to the nearer end: 0 becomes 1 and 9 becomes 3.
TEST_F(ModeControlsTest, SharpeningOutOfRangeAndBack) {
  Make();
  Load();
  Type(form->SpinEdit_EM, QStringLiteral("0"));
  EXPECT_EQ(state.Edge, "エッジ強調なし");
  EXPECT_EQ(Hint(form->SpinEdit_EM), QStringLiteral("鮮鋭モード=鮮鋭化なし"));
  Leave();
  EXPECT_EQ(form->SpinEdit_EM->Text(), QStringLiteral("1"));
  EXPECT_EQ(state.Edge, "全方向(3x3)");

  Type(form->SpinEdit_EM, QStringLiteral("9"));
  EXPECT_EQ(state.Edge, "エッジ強調なし");
  EXPECT_EQ(Hint(form->SpinEdit_EM), QStringLiteral("鮮鋭モード=エッジ強調なし"));
  Leave();
  EXPECT_EQ(form->SpinEdit_EM->Text(), QStringLiteral("3"));
  EXPECT_EQ(state.Edge, "全方向S(5x5)");
}

TEST_F(ModeControlsTest, SmoothingOutOfRange) {
  Make();
  Load();
  // The focus is not moved between the two values, so 5 is typed over 0 without a correction in
  // between.
  for (const char* typed : {"0", "5"}) {
    Type(form->SpinEdit_AM, QString::fromLatin1(typed));
    EXPECT_EQ(state.Ave, "平均化フィルタなし") << typed;
    EXPECT_EQ(Hint(form->SpinEdit_AM), QStringLiteral("平滑モード=平滑化なし")) << typed;
  }
  QTest::keyClick(form->SpinEdit_AM->Editor(), Qt::Key_Down);  // 5 - 1, within the range
  EXPECT_EQ(form->SpinEdit_AM->Text(), QStringLiteral("4"));
  EXPECT_EQ(state.Ave, "移動平均フィルタ(5x5)");
}

// Too many passes are not cut to the maximum while typing: 6 counts as 0 passes until leaving
// turns the text into 5, and state and hint follow.
TEST_F(ModeControlsTest, SixPassesReadAsNoneThenFiveOnLeaving) {
  Make();
  Load();
  Type(form->SpinEdit_AC, QStringLiteral("6"));
  EXPECT_EQ(state.AveNum, 0);
  EXPECT_EQ(Hint(form->SpinEdit_AC), QStringLiteral("平滑回数=0回"));
  Leave();
  EXPECT_EQ(form->SpinEdit_AC->Text(), QStringLiteral("5"));
  EXPECT_EQ(state.AveNum, 5);
  EXPECT_EQ(Hint(form->SpinEdit_AC), QStringLiteral("平滑回数=5回"));
}

}  // namespace
}  // namespace morlinde::testing
