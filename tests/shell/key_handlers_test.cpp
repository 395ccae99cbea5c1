// SPDX-License-Identifier: GPL-3.0-or-later
#include <tuple>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "handler_fixture.h"
#include "spin_edit.h"

namespace morlinde::testing {
namespace {

// Where the focus is when a key is pressed.
enum class Focus { Window, Edit, SpinEdit, Button };

// The result becomes part of a test name, where GoogleTest accepts only letters, digits and
// underscores. A new enumerator needs its own case, because the fallback "?" would be refused.
const char* FocusName(Focus focus) {
  switch (focus) {
    case Focus::Window:
      return "Window";
    case Focus::Edit:
      return "Edit";
    case Focus::SpinEdit:
      return "SpinEdit";
    case Focus::Button:
      return "Button";
  }
  return "?";
}

// A key press and the state expected after it, given the start that KeyTest sets up. The test
// without a picture reuses the rows for their keys alone.
struct KeyRow {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char* file;  // the picture shown afterwards
  int ratio;         // from 150
  int dX;            // from 5
};

// The folder holds a, b and c; b is shown at 150 % with dX = 5.
const KeyRow kKeys[] = {
    {"PageDownIsNext", Qt::Key_PageDown, Qt::NoModifier, "c.png", 150, 5},
    {"PageUpIsPrevious", Qt::Key_PageUp, Qt::NoModifier, "a.png", 150, 5},
    {"CtrlPlusIsFineUp", Qt::Key_Plus, Qt::ControlModifier, "b.png", 151, 5},
    {"CtrlShiftPlusIsFineUp", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "b.png", 151, 5},
    {"CtrlEqualIsFineUp", Qt::Key_Equal, Qt::ControlModifier, "b.png", 151, 5},
    {"CtrlKeypadPlusIsFineUp", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, "b.png", 151, 5},
    {"CtrlMinusIsFineDown", Qt::Key_Minus, Qt::ControlModifier, "b.png", 149, 5},
    {"CtrlKeypadMinusIsFineDown", Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, "b.png", 149, 5},
    {"CtrlZeroIsActualSize", Qt::Key_0, Qt::ControlModifier, "b.png", 100, 0},
    {"CtrlKeypadZeroIsActualSize", Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier, "b.png", 100, 0},
};

using KeyCase = std::tuple<KeyRow, Focus>;

class KeyTest : public HandlerTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  // The order matters. The box is unticked before the load so that no fit changes the ratio, and
  // ratio and dX are set after it so that the load cannot overwrite them. Neither assignment
  // redraws, so the first display run that Redrawn reports comes from the key.
  void SetUp() override {
    Make();
    Picture(QStringLiteral("a.png"), 10, 8);
    Picture(QStringLiteral("c.png"), 14, 8);
    QTest::mouseClick(form->CheckBox_A, Qt::LeftButton);  // no fit: the ratio stays
    Load(12, 8, QStringLiteral("b.png"));
    state.ratio = 150;
    state.dX = 5;
  }

  QWidget* FocusOn(Focus focus) {
    switch (focus) {
      case Focus::Window:
        return form.get();
      case Focus::Edit:
        return form->Edit_W;
      case Focus::SpinEdit:
        // The spin edit's inner editor is the widget that takes the keyboard focus, so the key
        // must be sent there.
        return form->SpinEdit_T->Editor();
      case Focus::Button:
        return form->Button_YP;
    }
    return nullptr;
  }
};

// Every key runs with each of the four focus places. The key goes to the focused control first, as
// in real use, and must still reach the window's handler without the control acting on it.
TEST_P(KeyTest, DoesWhatItsButtonDoesAndLeavesTheFocusedControlAlone) {
  const auto& [row, focus] = GetParam();
  QWidget* target = FocusOn(focus);
  target->setFocus();
  // If the focus went elsewhere, the row would pass or fail for the wrong control, so the test
  // stops here.
  ASSERT_EQ(QApplication::focusWidget(), target);
  const QString edit = form->Edit_W->text();
  const QString spin = form->SpinEdit_T->Text();
  const double coefY = state.CoefY;

  QTest::keyClick(target, row.key, row.modifiers);
  // Page keys load another picture, and that step has to finish before the checks.
  FinishStep();

  EXPECT_EQ(state.CurrentFile, dir.filePath(QString::fromUtf8(row.file)).toStdString());
  EXPECT_EQ(state.ratio, row.ratio);
  EXPECT_EQ(state.dX, row.dX);
  EXPECT_TRUE(Redrawn());
  EXPECT_TRUE(ShowsState());
  // Nothing reached the control: the edit shows the new size, the spin
  // edit kept its value, the button was not clicked.
  EXPECT_EQ(form->Edit_W->text(), QString::number(state.xsizeI)) << "was " << edit.toStdString();
  EXPECT_EQ(form->SpinEdit_T->Text(), spin);
  // This matters when Button_YP has the focus: a click on it would have raised CoefY by 0.1.
  EXPECT_EQ(state.CoefY, coefY);
  EXPECT_EQ(QApplication::focusWidget(), target);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTest,
                         ::testing::Combine(::testing::ValuesIn(kKeys),
                                            ::testing::Values(Focus::Window, Focus::Edit, Focus::SpinEdit,
                                                              Focus::Button)),
                         [](const auto& info) {
                           // Joins both parameters, for example PageDownIsNext_InWindow, which
                           // keeps the names unique across the combinations.
                           return std::string(std::get<0>(info.param).name) + "_In" +
                                  FocusName(std::get<1>(info.param));
                         });

TEST_F(HandlerTest, KeysDoNothingWithoutAPicture) {
  Make();
  for (const KeyRow& row : kKeys) QTest::keyClick(form.get(), row.key, row.modifiers);
  EXPECT_TRUE(state.CurrentFile.empty());
  // 100 is the ratio before any picture, so a zoom key that acted would show as 101 or 99. Ctrl+0
  // would leave it at 100, and only the check for a display run can catch that.
  EXPECT_EQ(state.ratio, 100);
  EXPECT_FALSE(Redrawn());
  EXPECT_TRUE(messages.shown.empty());
}

// The keys a focused control uses keep working there.
TEST_F(HandlerTest, EditAndSpinEditKeepTheirOwnKeys) {
  Make();
  LoadUnfitted();
  form->SpinEdit_T->Editor()->setFocus();
  // Up raises the value to 4, and the 0 typed next is appended to make 40. Without Ctrl the same
  // key that means actual size is just a digit.
  QTest::keyClick(form->SpinEdit_T->Editor(), Qt::Key_Up);
  EXPECT_EQ(form->SpinEdit_T->Text(), QStringLiteral("4"));
  QTest::keyClick(form->SpinEdit_T->Editor(), Qt::Key_0);
  EXPECT_EQ(form->SpinEdit_T->Text(), QStringLiteral("40"));
  form->Edit_W->setFocus();
  form->Edit_W->selectAll();
  // Typing over the selection leaves 123; Home and Delete then remove the 1. Typing alone must not
  // resize the picture, which the ratio and the missing display run confirm.
  QTest::keyClicks(form->Edit_W, QStringLiteral("123"));
  QTest::keyClick(form->Edit_W, Qt::Key_Home);
  QTest::keyClick(form->Edit_W, Qt::Key_Delete);
  EXPECT_EQ(form->Edit_W->text(), QStringLiteral("23"));
  EXPECT_EQ(state.ratio, 100);
  EXPECT_FALSE(Redrawn());
}

// A key pressed on a focused button, and whether it must count as a click.
struct EnterRow {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  bool clicks;
};

const EnterRow kEnters[] = {
    {"Return", Qt::Key_Return, Qt::NoModifier, true},
    {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, true},
    {"Space", Qt::Key_Space, Qt::NoModifier, true},
    {"CtrlReturnIsNoClick", Qt::Key_Return, Qt::ControlModifier, false},
};

class EnterTest : public HandlerTest, public ::testing::WithParamInterface<EnterRow> {};

TEST_P(EnterTest, ClicksTheFocusedButton) {
  const EnterRow& row = GetParam();
  Make();
  LoadUnfitted();
  form->Button_YP->setFocus();
  QTest::keyClick(form->Button_YP, row.key, row.modifiers);
  // CoefY starts at 0.0 and one click moves it, so a nonzero value means that the click happened.
  // The display run must agree in both directions.
  EXPECT_EQ(state.CoefY != 0.0, row.clicks);
  EXPECT_EQ(Redrawn(), row.clicks);
}

INSTANTIATE_TEST_SUITE_P(Keys, EnterTest, ::testing::ValuesIn(kEnters),
                         [](const auto& info) { return std::string(info.param.name); });

// Return in an edit must not be passed on to a default button, as dialogs commonly do. Button_YP
// stands for the buttons through CoefY, and the display run would betray others that redraw.
TEST_F(HandlerTest, EnterInAnEditClicksNothing) {
  Make();
  LoadUnfitted();
  form->Edit_W->setFocus();
  QTest::keyClick(form->Edit_W, Qt::Key_Return);
  EXPECT_EQ(state.CoefY, 0.0);
  EXPECT_FALSE(Redrawn());
}

}  // namespace
}  // namespace morlinde::testing
