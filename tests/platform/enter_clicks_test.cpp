// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>
#include <ostream>

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "enter_clicks.h"

namespace {

// Checks which key events click a button once LetEnterClickButtons has been applied to a window.
// Each table row describes one key event and the number of clicked signals it must cause. SetUp
// builds a new window for each test, and Press delivers a row's event straight to the chosen
// widget. The parameterised test runs the table over the push button and the tool button, while
// the plain tests check that the check box, the line edit and the Space key behave as usual.
struct EnterCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  bool autoRepeat;
  int clicks;
};
void PrintTo(const EnterCase& row, std::ostream* os) { *os << row.name; }

const EnterCase kCases[] = {
    {"Return", Qt::Key_Return, Qt::NoModifier, false, 1},
    {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, false, 1},
    {"RepeatOfAHeldReturnClicksNoMore", Qt::Key_Return, Qt::NoModifier, true, 0},
    {"CtrlReturnIsLeftToShortcuts", Qt::Key_Return, Qt::ControlModifier, false, 0},
    {"ShiftReturnIsLeftToShortcuts", Qt::Key_Return, Qt::ShiftModifier, false, 0},
    {"OtherKeysAreTheButtons", Qt::Key_A, Qt::NoModifier, false, 0},
};

// A window with a push button and a tool button that take the focus, the
// classic buttons that no dialog made default.
class EnterClicks : public ::testing::TestWithParam<EnterCase> {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    push = new QPushButton(QStringLiteral("push"), window.get());
    // With autoDefault on, a QPushButton clicks itself on Enter, so the test could pass without
    // the code it checks.
    push->setAutoDefault(false);
    tool = new QToolButton(window.get());
    tool->setFocusPolicy(Qt::StrongFocus);
    check = new QCheckBox(QStringLiteral("check"), window.get());
    edit = new QLineEdit(window.get());
    morlinde::platform::LetEnterClickButtons(*window);
    window->show();
  }

  // Sends the press itself, so that a held key (auto-repeat) can be told.
  static void Press(QWidget* to, const EnterCase& row) {
    // The auto-repeat flag is set by hand here, and the release carries the same key, modifiers
    // and flag as the press. sendEvent delivers at once, so the caller can count signals right
    // after Press without running the event loop.
    QKeyEvent press(QEvent::KeyPress, row.key, row.modifiers, QString(), row.autoRepeat);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, row.key, row.modifiers, QString(), row.autoRepeat);
    QCoreApplication::sendEvent(to, &release);
  }

  // Owns the four controls below through Qt parenting; their raw pointers are valid only as long
  // as this window lives.
  std::unique_ptr<QWidget> window;
  QPushButton* push = nullptr;
  QToolButton* tool = nullptr;
  QCheckBox* check = nullptr;
  QLineEdit* edit = nullptr;
};

TEST_P(EnterClicks, ClicksPushAndToolButtons) {
  const EnterCase& row = GetParam();
  for (QAbstractButton* button : {static_cast<QAbstractButton*>(push), static_cast<QAbstractButton*>(tool)}) {
    // A new spy for each button keeps the counts apart, so a click on the first is not added to
    // the second's.
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    Press(button, row);
    EXPECT_EQ(clicked.count(), row.clicks) << button->metaObject()->className();
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, EnterClicks, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Enter ticks no check box (Space does) and stays the edit's own key.
TEST_F(EnterClicks, LeavesOtherControlsAlone) {
  QSignalSpy toggled(check, &QCheckBox::toggled);
  // A TEST_F has no parameter, so GetParam() cannot be used here; the plain Return row is taken
  // from the table directly.
  Press(check, kCases[0]);
  EXPECT_EQ(toggled.count(), 0);
  QSignalSpy returned(edit, &QLineEdit::returnPressed);
  Press(edit, kCases[0]);
  EXPECT_EQ(returned.count(), 1);
}

TEST_F(EnterClicks, SpaceStillClicks) {
  QSignalSpy clicked(push, &QAbstractButton::clicked);
  push->setFocus();
  QTest::keyClick(push, Qt::Key_Space);
  EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
