#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

#include "handler_fixture.h"
#include "interval_timer.h"
#include "manual_clock.h"
#include "spin_edit.h"

namespace morlinde::testing {
namespace {

using Kind = ScriptedMessages::Kind;

// The show on a clock that the test makes tick, over a folder of three
// pictures.
class SlideShowTest : public HandlerTest {
 protected:
  void SetUp() override {
    Make();
    auto owned = std::make_unique<ManualClock>();
    clock = owned.get();
    form->Timer1->SetClock(std::move(owned));
    Picture(QStringLiteral("p1.png"), 10, 8);
    Picture(QStringLiteral("p2.png"), 11, 8);
    Picture(QStringLiteral("p3.png"), 12, 8);
  }

  void Start() { QTest::mouseClick(form->Button_SP, Qt::LeftButton); }
  void Stop() { QTest::mouseClick(form->Button_SE, Qt::LeftButton); }
  std::string Slide() const { return state.ComSlide; }

  ManualClock* clock = nullptr;
};

TEST_F(SlideShowTest, FirstTickAfterFiveSecondsThenTheSpinEditsIntervalAChangeFromTheTickAfter) {
  OpenByDialog(dir.filePath(QStringLiteral("p1.png")));
  ASSERT_EQ(form->SpinEdit_T->Text(), QStringLiteral("3"));
  Start();
  Start();  // running already: nothing
  EXPECT_TRUE(form->Timer1->Enabled());
  EXPECT_EQ(clock->starts, std::vector<int>{5000});
  EXPECT_EQ(Slide(), "");

  clock->Fire();
  EXPECT_EQ(Slide(), " [2/3]");
  EXPECT_EQ(clock->starts, (std::vector<int>{5000, 3000}));
  clock->Fire();
  EXPECT_EQ(Slide(), " [3/3]");
  EXPECT_EQ(clock->starts.size(), 2u);  // the same 3 s: the period runs on

  form->SpinEdit_T->SetText(QStringLiteral("10"));
  clock->Fire();  // this step still came after 3 s; the next ones come after 10
  EXPECT_EQ(Slide(), " [1/3]");
  EXPECT_EQ(clock->starts, (std::vector<int>{5000, 3000, 10000}));
  clock->Fire();
  EXPECT_EQ(Slide(), " [2/3]");
  EXPECT_EQ(clock->starts.size(), 3u);

  Stop();
  Stop();
  EXPECT_FALSE(form->Timer1->Enabled());
  EXPECT_EQ(clock->stops, 1);
  Start();  // again with the last interval
  EXPECT_EQ(clock->starts.back(), 10000);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SlideShowTest, TextThatIsNoNumberIsReportedAndTheShowGoesOn) {
  OpenByDialog(dir.filePath(QStringLiteral("p1.png")));
  Start();
  form->SpinEdit_T->SetText(QString());
  clock->Fire();
  ASSERT_EQ(messages.Texts(Kind::Error).size(), 1u);
  EXPECT_EQ(Slide(), "");  // the step was skipped
  EXPECT_TRUE(form->Timer1->Enabled());

  form->SpinEdit_T->SetText(QStringLiteral("4"));
  clock->Fire();
  EXPECT_EQ(Slide(), " [2/3]");
  EXPECT_EQ(clock->starts.back(), 4000);
}

TEST_F(SlideShowTest, NumbersOutsideTheRangeAreTakenAtTheNearerEnd) {
  OpenByDialog(dir.filePath(QStringLiteral("p1.png")));
  Start();
  form->SpinEdit_T->SetText(QStringLiteral("0"));
  clock->Fire();
  EXPECT_EQ(clock->starts.back(), 2000);
  form->SpinEdit_T->SetText(QStringLiteral("100"));
  clock->Fire();
  EXPECT_EQ(clock->starts.back(), 60000);
  EXPECT_TRUE(clock->running);
}

TEST_F(SlideShowTest, TicksWithoutPictureOrFromTheClipboardOnlyKeepTime) {
  Start();
  clock->Fire();
  EXPECT_TRUE(state.CurrentFile.empty());
  EXPECT_EQ(clock->starts.back(), 3000);

  QImage image(30, 20, QImage::Format_RGB32);
  image.fill(qRgb(1, 2, 3));
  QGuiApplication::clipboard()->setImage(image);
  QTest::mouseClick(form->Button_Ci, Qt::LeftButton);
  clock->Fire();
  EXPECT_EQ(state.CurrentFile, "ClipBoard");
  EXPECT_TRUE(form->Timer1->Enabled());

  // A file opened meanwhile: the show goes on from it.
  OpenByDialog(dir.filePath(QStringLiteral("p3.png")));
  clock->Fire();
  EXPECT_EQ(Slide(), " [1/3]");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SlideShowTest, ClosingTheWindowStopsTheShow) {
  Start();
  form->close();
  EXPECT_FALSE(form->Timer1->Enabled());
  EXPECT_FALSE(clock->running);
}

}  // namespace
}  // namespace morlinde::testing
