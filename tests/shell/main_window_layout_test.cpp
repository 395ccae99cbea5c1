// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include "image_view.h"
#include "slide_show_timer.h"
#include "spin_edit.h"
#include "window_fixture.h"

namespace morlinde::testing {
namespace {

using shell::TSDIAppForm;

// Caption of a control as the user reads it.
QString CaptionOf(QWidget* w) {
  // Tries each kind of text-bearing control in turn. Other widgets, such as the splitters and
  // Image1, fall through to a null QString, which compares equal to the empty caption in their
  // table rows.
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  // The text is read through the spin edit's own Text(), because the characters sit in an inner
  // edit box and not in the widget named in the table.
  if (auto* s = qobject_cast<platform::SpinEdit*>(w)) return s->Text();
  return {};
}

// One expected control: how to reach it, then its place, caption and hint. The strings are UTF-8
// and are converted when compared. An empty hint is a real expectation here: the tool tip must
// then be empty.
struct ControlRow {
  const char* name;
  // A function and not a pointer to member, because the members have different types (QLabel*,
  // QPushButton*, ...) and a pointer to a member of one pointer type does not convert to another.
  // Each function converts its member to QWidget* on return.
  QWidget* (*control)(TSDIAppForm&);
  int left, top, width, height;
  const char* caption;
  const char* hint;
};
// GoogleTest finds this overload by argument type and prints the row's name in a failure message
// instead of the bytes of the struct.
void PrintTo(const ControlRow& row, std::ostream* os) { *os << row.name; }

// Supplies the first two fields of a row from one member name. C(Edit_W) becomes the string
// "Edit_W" and a lambda returning f.Edit_W, so the test name cannot drift from the control tested.
// The lambda captures nothing, which lets it convert to the plain function pointer in ControlRow.
#define C(name) #name, [](TSDIAppForm & f) -> QWidget* { return f.name; }

// Positions are in window coordinates: ToolBar1 at top 0, ToolBar2 at 26,
// ToolBar3 at 52.  Hints of the spin edits are the ones start-up writes.
const ControlRow kControls[] = {
    {C(ToolButton1), 5, 0, 23, 26, "", "画像を開く"},
    {C(ToolButton2), 28, 0, 23, 26, "", "表示画像を保存"},
    {C(ToolButton3), 51, 0, 23, 26, "", "全体画像を保存"},
    {C(Button_Ci), 74, 0, 60, 26, "ｸﾘｯﾌﾟｲﾝ", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから取得"},
    {C(Button_Co), 134, 0, 70, 26, "ｸﾘｯﾌﾟｱｳﾄ", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞへ転送"},
    {C(Button_R), 204, 0, 40, 26, "ﾘｾｯﾄ", "明度、色、強調係数をリセット"},
    {C(Label_W), 244, 0, 25, 26, " 幅", ""},
    {C(Edit_W), 269, 0, 60, 26, "", "表示画像幅"},
    {C(Label_H), 329, 0, 25, 26, " 高", ""},
    {C(Edit_H), 354, 0, 60, 26, "", "表示画像高"},
    {C(Edit_S1), 414, 0, 10, 26, "", ""},
    {C(Label_T), 424, 0, 6, 26, "", ""},
    {C(CheckBox_A), 0, 26, 52, 26, "全面", "全面表示選択 (全画面表示: F11)"},
    {C(Label_Z), 52, 26, 40, 26, " 拡縮", ""},
    {C(Button_PP), 92, 26, 25, 26, "++", "拡大"},
    {C(Button_P), 117, 26, 20, 26, "+", "微拡大 (Ctrl++)"},
    {C(Button_M), 137, 26, 20, 26, "-", "微縮小 (Ctrl+-)"},
    {C(Button_MM), 157, 26, 25, 26, "--", "縮小"},
    {C(Button_O), 182, 26, 40, 26, "原寸", "原サイズに設定 (Ctrl+0)"},
    {C(Label_P), 222, 26, 60, 26, " 100%", "拡大縮小率"},
    {C(Button_YP), 282, 26, 35, 26, "明+", "明るく"},
    {C(Button_YM), 317, 26, 35, 26, "明-", "暗く"},
    {C(Label_YC), 352, 26, 40, 26, " 0", "明るさ"},
    {C(Button_VP), 392, 26, 35, 26, "赤+", "赤み増"},
    {C(Button_VM), 427, 26, 35, 26, "赤-", "赤み減"},
    {C(Label_VC), 462, 26, 40, 26, " 0", "赤み"},
    {C(Button_UP), 502, 26, 35, 26, "青+", "青み増"},
    {C(Button_UM), 537, 26, 35, 26, "青-", "青み減"},
    {C(Label_UC), 572, 26, 40, 26, " 0", "青み"},
    {C(Button_V), 612, 26, 60, 26, "ﾊﾞｰｼﾞｮﾝ", "バージョン表示"},
    {C(Label_E), 0, 52, 32, 35, "鮮鋭\nﾓｰﾄﾞ", ""},
    {C(SpinEdit_EM), 32, 52, 32, 35, "1", "鮮鋭モード=全方向(3x3)"},
    {C(Button_EPP), 64, 52, 25, 35, "++", "鮮鋭度増(大)"},
    {C(Button_EP), 89, 52, 20, 35, "+", "鮮鋭度増(小)"},
    {C(Button_EM), 109, 52, 20, 35, "-", "鮮鋭度減(小)"},
    {C(Button_EMM), 129, 52, 25, 35, "--", "鮮鋭度減(大)"},
    {C(Label_EC), 154, 52, 40, 35, " 1", "鮮鋭度係数"},
    {C(Splitter1), 194, 52, 10, 35, "", ""},
    {C(Label_R), 204, 52, 40, 35, "ｽﾗｲﾄﾞ\n調整", ""},
    {C(Button_BF), 244, 52, 20, 35, "＜", "前画像 (Page Up)"},
    {C(Button_FW), 264, 52, 20, 35, "＞", "次画像 (Page Down)"},
    {C(Button_SP), 284, 52, 20, 35, "▲", "スライドショー開始"},
    {C(Button_SE), 304, 52, 20, 35, "■", "スライドショー停止"},
    {C(Label_RI), 324, 52, 32, 35, "間隔\n(秒)", ""},
    {C(SpinEdit_T), 356, 52, 40, 35, "3", "スライドショー間隔=3秒"},
    {C(Splitter2), 396, 52, 10, 35, "", ""},
    {C(Label_IM), 406, 52, 32, 35, "補間\nﾓｰﾄﾞ", ""},
    {C(SpinEdit_IM), 438, 52, 32, 35, "1", "補間モード=バイキュービック補間"},
    {C(Label_IS), 470, 52, 32, 35, "窓枠\nｻｲｽﾞ", ""},
    {C(SpinEdit_IS), 502, 52, 32, 35, "4", "窓枠サイズ=4x4"},
    {C(Splitter3), 534, 52, 10, 35, "", ""},
    {C(Label_AM), 544, 52, 32, 35, "平滑\nﾓｰﾄﾞ", ""},
    {C(SpinEdit_AM), 576, 52, 32, 35, "1", "平滑モード=ガウシアンフィルタ(3x3)"},
    {C(Label_AC), 608, 52, 32, 35, "平滑\n回数", ""},
    {C(SpinEdit_AC), 640, 52, 32, 35, "1", "平滑回数=1回"},
    {C(Image1), 6, 92, 203, 148, "", ""},
};
#undef C

// Joins the window fixture with a table row, so each control is checked as a separate test on a
// newly made window.
class ControlTable : public WindowTest, public ::testing::WithParamInterface<ControlRow> {};

// Start-up must be finished before anything is read, since some hints are only written then. The
// expected values hold for a window without a picture, so Make() gets no argument.
TEST_P(ControlTable, PlaceCaptionAndHintAfterStartUp) {
  Make();
  const ControlRow& row = GetParam();
  QWidget* control = row.control(*form);
  ASSERT_NE(control, nullptr);
  // A control's own position is relative to its parent. Mapping its origin up to the form adds the
  // offset of the tool bar: a control at height 0 in ToolBar3 comes out at 52. The form must be an
  // ancestor of the control for mapTo to work.
  const QPoint at = control->mapTo(form.get(), QPoint(0, 0));
  EXPECT_EQ(QRect(at, control->size()), QRect(row.left, row.top, row.width, row.height));
  EXPECT_EQ(CaptionOf(control), QString::fromUtf8(row.caption));
  EXPECT_EQ(control->toolTip(), QString::fromUtf8(row.hint));
  EXPECT_TRUE(control->isVisible());
  EXPECT_TRUE(control->isEnabled());
}

// The row name becomes the last part of the test name, so it has to be unique in the table and
// consist of letters, digits and underscores. A control listed twice would break this.
INSTANTIATE_TEST_SUITE_P(Controls, ControlTable, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the form and the shared state together: the texts in the state must agree with what the
// spin edits show at start-up. Interpolation mode 1 with window size 4, for instance, gives the
// name ending in (4x4).
TEST_F(WindowTest, StartsWithCaptionPlaceSizeAndModes) {
  Make();
  EXPECT_EQ(Caption(), QStringLiteral("Morlinde(") + Os() + QStringLiteral(") "));
  // From top 111 the window of height 330 ends at 441.
  EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(197, 111));
  EXPECT_EQ(form->OuterSize(), QSize(710, 330));
  // The bars are measured against the form's own width, not against the 710 of OuterSize().
  for (QFrame* bar : {form->ToolBar1, form->ToolBar2, form->ToolBar3}) EXPECT_EQ(bar->width(), form->width());
  // The third bar starts where the two bars of 26 end and reaches down to 52 + 35 = 87, five
  // pixels above Image1 at 92.
  EXPECT_EQ(form->ToolBar3->geometry(), QRect(0, 52, form->width(), 35));
  EXPECT_EQ(state.HokanMode, 1);
  EXPECT_EQ(state.Hokan, "バイキュービック補間(4x4)");
  EXPECT_EQ(state.Edge, "全方向(3x3)");
  EXPECT_EQ(state.Ave, "ガウシアンフィルタ(3x3)");
  EXPECT_EQ(state.AveNum, 1);
  EXPECT_TRUE(state.CurrentFile.empty());
  EXPECT_TRUE(state.bmp0.Empty());
  EXPECT_TRUE(form->CheckBox_A->isChecked());
  EXPECT_TRUE(form->acceptDrops());
  // The timer holds 5000 ms although SpinEdit_T reads 3 seconds at this point, so the two values
  // are not tied together at start-up.
  EXPECT_EQ(form->Timer1->IntervalMs(), 5000);
  EXPECT_FALSE(form->Timer1->Enabled());
  EXPECT_TRUE(messages.shown.empty());
}

// The icon the desktop shows for the installed program, built into the
// window at each size drawn, so that no size is a blurred scaling of another.
TEST_F(WindowTest, CarriesTheProgramIconAtEverySizeDrawn) {
  Make();
  const QList<QSize> sizes = form->windowIcon().availableSizes();
  // Only asks that each of these sizes is present; further sizes in the icon do not fail the test.
  // The loop goes on after a miss, so one run names all the missing sizes.
  for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
    EXPECT_TRUE(sizes.contains(QSize(side, side))) << side << " x " << side << " missing";
  }
}

// Walks the whole focus chain by real key presses. A missing, extra or swapped stop shifts the
// ones behind it, so the first index reported is the one to look at.
TEST_F(WindowTest, TabGoesThroughToolBar3ThenToolBar2ThenToolBar1) {
  Make();
  // The order is not simply left to right: Button_EPP comes before SpinEdit_EM, which lies to its
  // left. The three ToolButtons are not in the chain.
  const std::vector<QWidget*> expected = {
      form->Button_EPP,  form->SpinEdit_EM, form->Button_EP,  form->Button_EM,  form->Button_EMM,  form->Button_BF,
      form->Button_FW,   form->Button_SP,   form->Button_SE,  form->SpinEdit_T, form->SpinEdit_IM, form->SpinEdit_IS,
      form->SpinEdit_AM, form->SpinEdit_AC, form->CheckBox_A, form->Button_PP,  form->Button_P,    form->Button_M,
      form->Button_MM,   form->Button_O,    form->Button_YP,  form->Button_YM,  form->Button_VP,   form->Button_VM,
      form->Button_UP,   form->Button_UM,   form->Button_V,   form->Button_Ci,  form->Button_Co,   form->Button_R,
      form->Edit_W,      form->Edit_H,      form->Edit_S1};
  form->Button_EPP->setFocus(Qt::TabFocusReason);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QWidget* focused = QApplication::focusWidget();
    // A spin edit's focus sits in its edit box.
    QWidget* control =
        focused && qobject_cast<platform::SpinEdit*>(focused->parentWidget()) ? focused->parentWidget() : focused;
    EXPECT_EQ(control, expected[i]) << "stop " << i;
    // The key goes to the widget that really has the focus, which for a spin edit is the inner box
    // and not the control compared above.
    QTest::keyClick(focused, Qt::Key_Tab);
  }
  // After 33 stops the focus must be back at the start. This also catches an additional stop
  // behind Edit_S1, which the loop alone would not see.
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form->Button_EPP));  // round again
}

// Here a pointer to member is enough, as all the members are QAction*. Unlike in ControlRow, an
// empty hint means that the tool tip is not checked.
struct ActionRow {
  const char* name;
  QAction* TSDIAppForm::*action;
  const char* caption;
  const char* hint;
  QKeySequence shortcut;
};

TEST_F(WindowTest, ActionsCarryCaptionsHintsAndShortcuts) {
  Make();
  const ActionRow rows[] = {
      {"FileOpen1", &TSDIAppForm::FileOpen1, "開く(&O)", "開く", QKeySequence(QStringLiteral("Ctrl+O"))},
      {"FileSave1", &TSDIAppForm::FileSave1, "表示画像保存(&S)", "表示画像を保存",
       QKeySequence(QStringLiteral("Ctrl+S"))},
      {"FileSave2", &TSDIAppForm::FileSave2, "全体画像保存(&A)", "全体画像を保存",
       QKeySequence(QStringLiteral("Ctrl+A"))},
      {"EditCut1", &TSDIAppForm::EditCut1, "切り取り(&T)", "切り取り", QKeySequence(QStringLiteral("Ctrl+X"))},
      {"EditCopy1", &TSDIAppForm::EditCopy1, "コピー(&C)", "コピー", QKeySequence(QStringLiteral("Ctrl+C"))},
      {"EditPaste1", &TSDIAppForm::EditPaste1, "貼り付け(&P)", "貼り付け", QKeySequence(QStringLiteral("Ctrl+V"))},
      {"Clipin", &TSDIAppForm::Clipin, "Clipin", "", QKeySequence()},
      {"Rst", &TSDIAppForm::Rst, "Rst", "", QKeySequence()},
  };
  for (const ActionRow& row : rows) {
    // unique_ptr has no ->* operator, hence the raw pointer.
    QAction* action = form.get()->*row.action;
    EXPECT_EQ(action->text(), QString::fromUtf8(row.caption)) << row.name;
    // QAction::toolTip() falls back to the action's text when no tip was set, so Clipin and Rst
    // would not return an empty string.
    if (*row.hint != '\0') {
      EXPECT_EQ(action->toolTip(), QString::fromUtf8(row.hint)) << row.name;
    }
    // Checked for every row: an empty QKeySequence demands that the action has no shortcut.
    EXPECT_EQ(action->shortcut(), row.shortcut) << row.name;
  }
}

// An edit box has its own meaning for Ctrl+A, select all. The test makes sure that the key reaches
// the window's action instead, for a plain edit and for the inner box of a spin edit.
TEST_F(WindowTest, ShortcutsWinWhileAnEditHasTheFocus) {
  Make();
  QSignalSpy saveWhole(form->FileSave2, &QAction::triggered);
  // Edit_W is empty without a picture. It needs some text, or the check for a selection below
  // could not fail.
  form->Edit_W->setText(QStringLiteral("123"));
  form->Edit_W->setFocus();
  form->Edit_W->setCursorPosition(1);
  QTest::keyClick(form->Edit_W, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(saveWhole.count(), 1);
  EXPECT_FALSE(form->Edit_W->hasSelectedText());

  form->SpinEdit_IM->setFocus();
  QTest::keyClick(form->SpinEdit_IM->Editor(), Qt::Key_O, Qt::ControlModifier);
  // No answer is scripted, so the dialog counts as cancelled, but the request is still recorded.
  EXPECT_EQ(dialogs.openAsked.size(), 1u);
  QSignalSpy saveShown(form->FileSave1, &QAction::triggered);
  QTest::keyClick(form->SpinEdit_IM->Editor(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saveShown.count(), 1);
  QTest::keyClick(form->SpinEdit_IM->Editor(), Qt::Key_A, Qt::ControlModifier);
  // The spy counts from its creation: one trigger from Edit_W and one from the spin edit.
  EXPECT_EQ(saveWhole.count(), 2);
}

TEST_F(WindowTest, ToolButtonsRunTheirActions) {
  Make();
  QSignalSpy open(form->FileOpen1, &QAction::triggered);
  QSignalSpy saveShown(form->FileSave1, &QAction::triggered);
  QSignalSpy saveWhole(form->FileSave2, &QAction::triggered);
  QTest::mouseClick(form->ToolButton1, Qt::LeftButton);
  QTest::mouseClick(form->ToolButton2, Qt::LeftButton);
  QTest::mouseClick(form->ToolButton3, Qt::LeftButton);
  // With a total of 3 and one trigger each for opening and saving the whole picture, exactly one
  // is left for saving the shown picture.
  EXPECT_EQ(open.count() + saveShown.count() + saveWhole.count(), 3);
  EXPECT_EQ(open.count(), 1);
  EXPECT_EQ(saveWhole.count(), 1);
  EXPECT_FALSE(form->ToolButton1->icon().isNull());
  EXPECT_FALSE(form->windowIcon().isNull());
}

}  // namespace
}  // namespace morlinde::testing
