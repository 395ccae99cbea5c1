// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "about_box.h"
#include "window_fixture.h"

namespace morlinde::testing {
namespace {

// Closing the window while a dropped file is still queued, and opening and leaving the about box,
// are driven here as a user would drive them. The close test compares the viewer state, the
// message log and the dialog log before and after the close. The about tests need a fixed order:
// the window is made first, then the box, which the window gets only as a raw pointer while the
// fixture owns it. Each about test starts from a click on Button_V.
TEST_F(WindowTest, CloseReleasesThePictureAndIgnoresWhatIsQueuedBehind) {
  Make();
  OpenByDialog(Picture(QStringLiteral("shown.png"), 64, 48));
  ASSERT_FALSE(state.bmp0.Empty());
  const std::string shown = state.CurrentFile;

  // A drop arrives just before the close; its load is queued behind it.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(Picture(QStringLiteral("late.png"), 8, 8))});
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.get(), &drop);
  EXPECT_TRUE(form->close());
  QCoreApplication::processEvents();

  EXPECT_TRUE(state.bmp0.Empty());
  EXPECT_EQ(state.CurrentFile, shown);
  EXPECT_TRUE(messages.shown.empty());
  // Handlers are ignored after the close.
  form->FileOpen1->trigger();
  // The one request counted is that of OpenByDialog above; a second would mean that the trigger
  // after the close still reached the dialog.
  EXPECT_TRUE(dialogs.openAsked.size() == 1u);
}

class AboutTest : public WindowTest {
 protected:
  void SetUp() override {
    Make();
    about = std::make_unique<shell::TAboutBox>();
    form->SetAboutBox(about.get());
  }
  // Runs before the fixture's members are destroyed, so the box goes while the window still
  // exists.
  void TearDown() override { about.reset(); }
  std::unique_ptr<shell::TAboutBox> about;
};

TEST_F(AboutTest, VersionButtonShowsTheBoxWithoutAPicture) {
  EXPECT_FALSE(about->isVisible());
  QTest::mouseClick(form->Button_V, Qt::LeftButton);
  ASSERT_TRUE(about->isVisible());
  EXPECT_TRUE(about->isModal());
  EXPECT_EQ(about->windowTitle(), QStringLiteral("バージョン情報"));
  EXPECT_EQ(about->ProductName->text(), QStringLiteral("製品名：Morlinde(") + Os() + u')');
  EXPECT_EQ(about->Version->text(), QStringLiteral("バージョン 1.00"));
  EXPECT_EQ(about->Comments->text(), QStringLiteral("Rorazi_Rarud_Azadur(Slide)"));
  EXPECT_TRUE(about->OKButton->isDefault());
}

TEST_F(AboutTest, EscapeDoesNotCloseButOkDoes) {
  QTest::mouseClick(form->Button_V, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowActive(about.get()));
  QTest::keyClick(about.get(), Qt::Key_Escape);
  EXPECT_TRUE(about->isVisible());
  QTest::keyClick(about->OKButton, Qt::Key_Return);
  EXPECT_FALSE(about->isVisible());
  // Opened a second time so that OK is tried with the mouse as well as with the Return key.
  QTest::mouseClick(form->Button_V, Qt::LeftButton);
  QTest::mouseClick(about->OKButton, Qt::LeftButton);
  EXPECT_FALSE(about->isVisible());
}

}  // namespace
}  // namespace morlinde::testing
