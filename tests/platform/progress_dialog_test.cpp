// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's progress dialog: modal once shown, so that nothing else of
// the program starts while the work it shows lets events through; quiet
// before it shows; Cancel heard at the next step.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "modal_dialog.h"
#include "progress_dialog.h"

namespace morlinde::platform {
namespace {

class ProgressDialogTest : public ::testing::Test {
 protected:
  ProgressDialogTest() {
    owner.resize(200, 100);
    ownerButton = new QPushButton(QStringLiteral("go"), &owner);
    ownerButton->resize(100, 40);
    QObject::connect(ownerButton, &QPushButton::clicked, [this] { ++ownerClicks; });
    owner.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
  }

  // Through the window system, where the toolkit applies modality (a click
  // sent to the widget itself would pass by it).
  void ClickOwnerButton() {
    QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, ownerButton->geometry().center());
  }

  QWidget owner;
  QPushButton* ownerButton = nullptr;
  int ownerClicks = 0;
};

TEST_F(ProgressDialogTest, OnceShownItIsModalWithTheLabelAndCancel) {
  DesktopProgressDialogs dialogs(0);
  std::unique_ptr<ProgressDialog> progress = dialogs.Open(&owner, QStringLiteral("保存しています…"));
  EXPECT_FALSE(ModalDialogOpen());
  EXPECT_TRUE(progress->Advance(3, 10));

  auto* dialog = owner.findChild<QProgressDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
  EXPECT_TRUE(ModalDialogOpen());  // the slide show lets its ticks pass
  EXPECT_EQ(dialog->labelText(), QStringLiteral("保存しています…"));
  auto* cancel = dialog->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル"));
  EXPECT_EQ(dialog->value(), 300);

  // The owner takes no click while the dialog is up.
  ClickOwnerButton();
  EXPECT_EQ(ownerClicks, 0);

  progress.reset();
  EXPECT_FALSE(ModalDialogOpen());
  ClickOwnerButton();
  EXPECT_EQ(ownerClicks, 1);  // the click above can reach the owner at all
}

TEST_F(ProgressDialogTest, CancelIsHeardAtTheNextStepAndStays) {
  DesktopProgressDialogs dialogs(0);
  std::unique_ptr<ProgressDialog> progress = dialogs.Open(&owner, QStringLiteral("保存しています…"));
  ASSERT_TRUE(progress->Advance(1, 10));
  auto* dialog = owner.findChild<QProgressDialog*>();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
  EXPECT_FALSE(progress->Advance(2, 10));
  EXPECT_FALSE(progress->Advance(3, 10));
}

// Before it shows, the dialog is not modal yet, so no event may be handled:
// a click or a tick then could start another command in the middle.
TEST_F(ProgressDialogTest, BeforeItShowsNoEventIsHandled) {
  DesktopProgressDialogs dialogs(3600 * 1000);
  std::unique_ptr<ProgressDialog> progress = dialogs.Open(&owner, QStringLiteral("保存しています…"));
  bool ran = false;
  QTimer::singleShot(0, [&ran] { ran = true; });
  for (int step = 0; step <= 10; ++step) EXPECT_TRUE(progress->Advance(step, 10));
  EXPECT_FALSE(ran);
  auto* dialog = owner.findChild<QProgressDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->isVisible());
  progress.reset();
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);  // the event was there to be handled
}

}  // namespace
}  // namespace morlinde::platform
