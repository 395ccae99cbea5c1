// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "spin_edit.h"

using morlinde::platform::SpinEdit;

namespace {

// A window holding the spin edit and a button to move the focus to.
class SpinEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window_);
    // The range reads minimum 1, maximum 3, step 1, and the edit starts at 1. The window owns the
    // edit as its parent.
    spin_ = new SpinEdit({1, 3, 1}, 1, &window_);
    spin_->setFixedSize(32, 35);  // as in the window's tool bar
    other_ = new QPushButton(QStringLiteral("other"), &window_);
    layout->addWidget(spin_);
    layout->addWidget(other_);
    window_.show();
    window_.activateWindow();
    // Keyboard focus takes effect only in an active window, so the focus tests depend on this
    // wait. If it fails here in SetUp, the test body is not run.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    spin_->setFocus();
    // Connected last, so that nothing signalled during the set-up gets into seen_.
    connect();
  }

  void connect() {
    // Records what a handler would read at the moment of the signal, so seen_ holds both the
    // number of signals and their values in order.
    QObject::connect(spin_, &SpinEdit::Changed, [this] { seen_.push_back(spin_->Value()); });
  }

  void Type(const QString& text) {
    // Selecting everything first makes the typed text replace the old one; otherwise a 9 would be
    // added to the 1 already there.
    spin_->Editor()->selectAll();
    QTest::keyClicks(spin_->Editor(), text);
  }

  QWidget window_;
  SpinEdit* spin_ = nullptr;
  QPushButton* other_ = nullptr;
  std::vector<int> seen_;
};

TEST_F(SpinEditTest, TypedNumberReachesTheHandlerUnclamped) {
  Type(QStringLiteral("9"));
  EXPECT_EQ(seen_, std::vector<int>{9});
  EXPECT_EQ(spin_->Text(), QStringLiteral("9"));
}

TEST_F(SpinEditTest, LeavingClampsToTheNearerBoundAndSignalsAgain) {
  Type(QStringLiteral("9"));
  other_->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(spin_->Text(), QStringLiteral("3"));
  // Typing gives the 9 and leaving gives the 3, so a handler hears about the corrected value too.
  EXPECT_EQ(seen_, (std::vector<int>{9, 3}));

  spin_->setFocus(Qt::TabFocusReason);
  Type(QStringLiteral("0"));
  other_->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(spin_->Text(), QStringLiteral("1"));
  EXPECT_EQ(seen_, (std::vector<int>{9, 3, 0, 1}));
}

TEST_F(SpinEditTest, LeavingWithAValueInRangeOrNoNumberChangesNothing) {
  Type(QStringLiteral("2"));
  other_->setFocus(Qt::TabFocusReason);
  spin_->setFocus(Qt::TabFocusReason);
  // Clearing the text signals once, and the handler reads the minimum, 1. Leaving then neither
  // fills the empty text nor signals again, so seen_ ends as 2, 1.
  spin_->Editor()->clear();
  other_->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(spin_->Text(), QString());
  EXPECT_EQ(spin_->Value(), 1);  // an empty text reads as the minimum
  EXPECT_EQ(seen_, (std::vector<int>{2, 1}));
}

TEST_F(SpinEditTest, ArrowsAndKeysStepWithinTheRange) {
  // From 1, the mouse click gives 2 and the first Up key gives 3.
  QTest::mouseClick(spin_->UpButton(), Qt::LeftButton);
  QTest::keyClick(spin_->Editor(), Qt::Key_Up);
  QTest::keyClick(spin_->Editor(), Qt::Key_Up);  // already at 3: no change, no signal
  EXPECT_EQ(seen_, (std::vector<int>{2, 3}));
  QTest::keyClick(spin_->Editor(), Qt::Key_Down);
  QTest::mouseClick(spin_->DownButton(), Qt::LeftButton);
  QTest::mouseClick(spin_->DownButton(), Qt::LeftButton);
  EXPECT_EQ(seen_, (std::vector<int>{2, 3, 2, 1}));
}

TEST_F(SpinEditTest, ArrowFromAnOutOfRangeTextLandsInRange) {
  Type(QStringLiteral("9"));
  // The step is taken from the typed value and then limited: 9 - 1 = 8, which becomes 3.
  QTest::keyClick(spin_->Editor(), Qt::Key_Down);
  EXPECT_EQ(spin_->Text(), QStringLiteral("3"));
}

TEST_F(SpinEditTest, LettersCannotBeTyped) {
  Type(QStringLiteral("a2b"));
  EXPECT_EQ(spin_->Text(), QStringLiteral("2"));
}

// Only a move of the focus within the window clamps the text. Had the switch to another window
// counted as leaving, the 9 would have become 3.
TEST_F(SpinEditTest, SwitchingWindowsIsNoLeaving) {
  Type(QStringLiteral("9"));
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_EQ(spin_->Text(), QStringLiteral("9"));
}

}  // namespace
