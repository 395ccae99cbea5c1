// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>

#include "fake_directory_lister.h"
#include "fake_job_queue.h"
#include "handler_fixture.h"
#include "picture_prefetch.h"

namespace morlinde::testing {
namespace {

// The folder a, b, c of one kind, each of its own size, and the read-ahead
// driven through a queue whose jobs the test runs.
class PrefetchTest : public HandlerTest {
 protected:
  void MakeFolder(const char* extension, const char* format) {
    ext = QString::fromLatin1(extension);
    Picture(QStringLiteral("a.") + ext, 61, 40, format);
    Picture(QStringLiteral("b.") + ext, 53, 47, format);
    Picture(QStringLiteral("c.") + ext, 44, 58, format);
    Make();
    auto fake = std::make_unique<fakes::FakeJobQueue>();
    queue = fake.get();
    form->Prefetch().UseQueue(std::move(fake));
  }
  std::string PathOf(const char* base) const {
    return dir.filePath(QString::fromLatin1(base) + QStringLiteral(".") + ext).toStdString();
  }
  // Lets the window go idle until it has asked for the neighbours.
  void Idle() {
    for (int i = 0; i < 100 && queue->Pending() == 0; ++i) QCoreApplication::processEvents();
  }
  bool Held(const std::string& path) const {
    const std::vector<std::string> held = form->Prefetch().Cache().HeldPaths();
    return std::find(held.begin(), held.end(), path) != held.end();
  }
  void Step(slideshow::Direction direction) {
    QTest::mouseClick(direction == slideshow::Direction::Next ? form->Button_FW : form->Button_BF, Qt::LeftButton);
  }
  static slideshow::Direction Back(slideshow::Direction d) {
    return d == slideshow::Direction::Next ? slideshow::Direction::Previous : slideshow::Direction::Next;
  }

  // What a load leaves behind: the source, its statistics, the picture on
  // screen and the caption.
  struct Shown {
    Raster24 bmp0;
    PictureStats stats;
    Raster24 image;
    QString caption;
  };
  Shown Capture() const {
    Shown shown;
    shown.bmp0.CopyFrom(state.bmp0);
    shown.stats = {state.AveY, state.AveU, state.AveV, state.SigmaY, state.SigmaU, state.SigmaV};
    shown.image.CopyFrom(form->Image1->Picture());
    shown.caption = form->windowTitle();
    return shown;
  }
  static void ExpectSame(const Shown& ahead, const Shown& cold) {
    EXPECT_TRUE(SamePixels(ahead.bmp0, cold.bmp0)) << "bmp0";
    EXPECT_EQ(ahead.stats.AveY, cold.stats.AveY);
    EXPECT_EQ(ahead.stats.AveU, cold.stats.AveU);
    EXPECT_EQ(ahead.stats.AveV, cold.stats.AveV);
    EXPECT_EQ(ahead.stats.SigmaY, cold.stats.SigmaY);
    EXPECT_EQ(ahead.stats.SigmaU, cold.stats.SigmaU);
    EXPECT_EQ(ahead.stats.SigmaV, cold.stats.SigmaV);
    EXPECT_TRUE(SamePixels(ahead.image, cold.image)) << "picture on screen";
    EXPECT_EQ(ahead.caption, cold.caption);
  }

  QString ext;
  fakes::FakeJobQueue* queue = nullptr;
};

struct StepRow {
  const char* name;
  const char* extension;
  const char* format;
  slideshow::Direction direction;
  const char* landsOn;
};

void PrintTo(const StepRow& row, std::ostream* os) { *os << row.name; }

class PrefetchStepTest : public PrefetchTest, public ::testing::WithParamInterface<StepRow> {};

TEST_P(PrefetchStepTest, StepOntoAPictureDecodedAheadShowsWhatAColdLoadShows) {
  const StepRow& row = GetParam();
  MakeFolder(row.extension, row.format);
  OpenByDialog(dir.filePath(QStringLiteral("a.") + ext));
  // The statistics reach the screen only through a colour shift.
  state.CoefY = 1.5;
  state.CoefU = -0.7;
  Idle();
  queue->RunAll();
  const std::string target = PathOf(row.landsOn);
  ASSERT_TRUE(Held(target));

  Step(row.direction);
  ASSERT_EQ(state.CurrentFile, target);
  EXPECT_FALSE(Held(target)) << "the step took it";
  const Shown ahead = Capture();

  form->Prefetch().SetEnabled(false);
  Step(Back(row.direction));
  Step(row.direction);
  ASSERT_EQ(state.CurrentFile, target);
  ExpectSame(ahead, Capture());
}

INSTANTIATE_TEST_SUITE_P(Rows, PrefetchStepTest,
                         ::testing::ValuesIn(std::vector<StepRow>{
                             {"JpegNext", "jpg", "JPEG", slideshow::Direction::Next, "b"},
                             {"JpegPreviousWraps", "jpg", "JPEG", slideshow::Direction::Previous, "c"},
                             {"PngNext", "png", "PNG", slideshow::Direction::Next, "b"},
                             {"BmpPreviousWraps", "bmp", "BMP", slideshow::Direction::Previous, "c"},
                         }),
                         [](const ::testing::TestParamInfo<StepRow>& info) { return std::string(info.param.name); });

TEST_F(PrefetchTest, FileRewrittenAfterItWasDecodedAheadIsDecodedAgain) {
  MakeFolder("png", "PNG");
  OpenByDialog(dir.filePath(QStringLiteral("a.png")));
  Idle();
  queue->RunAll();
  ASSERT_TRUE(Held(PathOf("b")));
  Picture(QStringLiteral("b.png"), 29, 31, "PNG");

  Step(slideshow::Direction::Next);
  EXPECT_EQ(state.bmp0.Width(), 29);
  EXPECT_EQ(state.bmp0.Height(), 31);
}

TEST_F(PrefetchTest, NewPictureDropsTheNeighboursOfTheOldOne) {
  MakeFolder("png", "PNG");
  OpenByDialog(dir.filePath(QStringLiteral("a.png")));
  Idle();
  queue->RunAll();
  ASSERT_FALSE(form->Prefetch().Cache().HeldPaths().empty());

  OpenByDialog(dir.filePath(QStringLiteral("b.png")));
  EXPECT_TRUE(form->Prefetch().Cache().HeldPaths().empty());
  Idle();
  queue->RunAll();
  EXPECT_TRUE(Held(PathOf("c")));
  EXPECT_TRUE(Held(PathOf("a")));
}

TEST_F(PrefetchTest, KeepsReadingAheadInTheDirectionOfTravel) {
  Picture(QStringLiteral("d.png"), 30, 30, "PNG");
  MakeFolder("png", "PNG");
  OpenByDialog(dir.filePath(QStringLiteral("a.png")));
  Idle();
  queue->RunAll();
  Step(slideshow::Direction::Next);  // b
  Idle();
  queue->RunAll();
  Step(slideshow::Direction::Next);  // c, the second step one way
  Idle();
  queue->RunAll();
  EXPECT_TRUE(Held(PathOf("d")));
  EXPECT_TRUE(Held(PathOf("a"))) << "two ahead, wrapping";
  EXPECT_FALSE(Held(PathOf("b"))) << "the picture behind is not kept";
}

// A step lists the folder once, for the move and for the neighbours read
// ahead after it; a picture opened by other means has its folder listed for
// its neighbours.
TEST_F(PrefetchTest, AStepListsTheFolderOnce) {
  MakeFolder("png", "PNG");
  auto counting = std::make_unique<fakes::FakeDirectoryLister>();
  const fakes::FakeDirectoryLister& lister = *counting;
  counting->folders[dir.path().toStdString() + "/"] = {"a.png", "b.png", "c.png"};
  form->SetDirectoryLister(std::move(counting));
  OpenByDialog(dir.filePath(QStringLiteral("a.png")));
  Idle();
  EXPECT_EQ(lister.asked.size(), 1u);
  queue->RunAll();

  Step(slideshow::Direction::Next);
  ASSERT_EQ(state.ShownFile, PathOf("b"));
  Idle();
  queue->RunAll();
  EXPECT_TRUE(Held(PathOf("c")));
  EXPECT_TRUE(Held(PathOf("a")));
  EXPECT_EQ(lister.asked.size(), 2u);
}

// Quick clicks onto pictures not decoded yet: each click moves the place in
// the folder at once and the window decodes nothing; the decodes left for
// the workers are those of the last landing and beyond, and what finally
// shows is what a cold load of that picture shows.
TEST_F(PrefetchTest, QuickClicksMoveAtOnceAndShowOnlyWhereTheyEnd) {
  Picture(QStringLiteral("d.png"), 33, 21, "PNG");
  Picture(QStringLiteral("e.png"), 25, 38, "PNG");
  MakeFolder("png", "PNG");
  OpenByDialog(dir.filePath(QStringLiteral("a.png")));
  state.CoefY = 0.8;
  const QString captionOfA = form->windowTitle();
  queue->jobs.clear();  // no idle time: the neighbours were never decoded

  for (const char* expected : {"b", "c", "d"}) {
    Step(slideshow::Direction::Next);
    EXPECT_EQ(state.CurrentFile, PathOf(expected));
    EXPECT_TRUE(form->Prefetch().Awaiting());
    EXPECT_EQ(state.bmp0.Width(), 61) << "a is still shown: nothing decoded on the window's thread";
    EXPECT_EQ(form->windowTitle(), captionOfA);
  }
  queue->RunAll();
  EXPECT_TRUE(Held(PathOf("e"))) << "read on in the direction of travel";
  FinishStep();
  EXPECT_FALSE(Held(PathOf("b")));
  EXPECT_FALSE(Held(PathOf("c")));
  EXPECT_EQ(state.ShownFile, PathOf("d"));
  const Shown ahead = Capture();

  form->Prefetch().SetEnabled(false);
  Step(slideshow::Direction::Previous);
  Step(slideshow::Direction::Next);
  ASSERT_EQ(state.ShownFile, PathOf("d"));
  ExpectSame(ahead, Capture());
}

// The slide show shows each of its pictures: its step waits for the decode.
TEST_F(PrefetchTest, SlideShowStepLoadsAtOnce) {
  MakeFolder("png", "PNG");
  OpenByDialog(dir.filePath(QStringLiteral("a.png")));
  queue->jobs.clear();
  form->Timer1Timer();
  EXPECT_FALSE(form->Prefetch().Awaiting());
  EXPECT_EQ(state.ShownFile, PathOf("b"));
  EXPECT_EQ(state.bmp0.Width(), 53);
}

// A picture the worker cannot decode is loaded on the window's thread,
// which tells why, once.
TEST_F(PrefetchTest, LandingThatFailsOnTheWorkerIsReportedByTheLoad) {
  MakeFolder("png", "PNG");
  QFile broken(dir.filePath(QStringLiteral("b.png")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
  broken.write("not a picture");
  broken.close();
  OpenByDialog(dir.filePath(QStringLiteral("a.png")));
  queue->jobs.clear();
  Step(slideshow::Direction::Next);
  ASSERT_TRUE(form->Prefetch().Awaiting());
  EXPECT_TRUE(messages.shown.empty());
  queue->RunAll();
  FinishStep();
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(state.CurrentFile, PathOf("b"));
  EXPECT_EQ(state.ShownFile, PathOf("a"));
}

TEST_F(PrefetchTest, SwitchedOffByTheEnvironment) {
  qputenv("MORLINDE_NOPREFETCH", "1");
  MakeFolder("png", "PNG");
  qunsetenv("MORLINDE_NOPREFETCH");
  EXPECT_FALSE(form->Prefetch().Enabled());
  OpenByDialog(dir.filePath(QStringLiteral("a.png")));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(queue->Pending(), 0u);
  Step(slideshow::Direction::Next);
  EXPECT_EQ(state.CurrentFile, PathOf("b"));
  EXPECT_EQ(state.bmp0.Width(), 53);
}

}  // namespace
}  // namespace morlinde::testing
