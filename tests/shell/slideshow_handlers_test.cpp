// SPDX-License-Identifier: GPL-3.0-or-later
#include <functional>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "about_box.h"
#include "handler_fixture.h"
#include "load_picture.h"
#include "manual_clock.h"
#include "picture_kind.h"
#include "slide_show_timer.h"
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

// While a modal window of the program is open, ticks change nothing: what
// the dialog acts on stays the picture the user saw when opening it.  Each
// window is the desktop's real one, opened through the main window.
class ModalTest : public SlideShowTest {
 protected:
  void SetUp() override {
    SlideShowTest::SetUp();
    about = std::make_unique<shell::TAboutBox>();
    form->SetAboutBox(about.get());
    OpenByDialog(dir.filePath(QStringLiteral("p1.png")));
    Start();
    platform::SetMessageResponder(nullptr);  // the real boxes
  }
  void TearDown() override {
    platform::SetMessageResponder(&messages);
    platform::SetFileDialogs(&dialogs);
    about.reset();
  }

  // Runs `open`; from inside the modal window it opens, calls `whileOpen`
  // with that window and then `close`.  Returns the window's class name,
  // empty when no modal window was seen.
  QString WhileModal(const std::function<void()>& open, const std::function<void(QDialog*)>& whileOpen,
                     const std::function<void(QDialog*)>& close) {
    QString seen;
    QTimer::singleShot(0, form.get(), [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      seen = QString::fromLatin1(dialog->metaObject()->className());
      whileOpen(dialog);
      close(dialog);
    });
    open();
    QCoreApplication::processEvents();  // the About box runs no loop of its own
    return seen;
  }

  // Two ticks fall due; the picture, its name and its place stay.
  void TicksWhileOpen() {
    const std::string file = state.CurrentFile;
    Raster24 shown;
    shown.CopyFrom(form->Image1->Picture());
    clock->Fire();
    clock->Fire();
    EXPECT_EQ(state.CurrentFile, file);
    EXPECT_EQ(Slide(), "");
    EXPECT_TRUE(SamePixels(form->Image1->Picture(), shown));
  }

  std::unique_ptr<shell::TAboutBox> about;
};

struct ModalRow {
  const char* name;
  bool aboutBox;           // the version button, not the save button
  const char* saveChoice;  // the scripted save dialog's answer; none: the desktop's own dialog
  const char* modalClass;
  QMessageBox::Icon icon;  // of a message box
};
void PrintTo(const ModalRow& row, std::ostream* os) { *os << row.name; }

const ModalRow kModals[] = {
    {"SaveDialog", false, nullptr, "QFileDialog", QMessageBox::NoIcon},
    {"OverwriteQuestion", false, "p3.png", "QMessageBox", QMessageBox::Question},
    {"RefusedNameBox", false, "notes.txt", "QMessageBox", QMessageBox::NoIcon},
    {"ErrorBox", false, "no such folder/shown.png", "QMessageBox", QMessageBox::Critical},
    {"AboutBox", true, nullptr, "morlinde::shell::TAboutBox", QMessageBox::NoIcon},
};

class ModalTable : public ModalTest, public ::testing::WithParamInterface<ModalRow> {};

TEST_P(ModalTable, TicksArePassedOverAndTheShowGoesOnAfterward) {
  const ModalRow& row = GetParam();
  const auto open = [&] {
    if (row.aboutBox) {
      form->Button_V->click();
      return;
    }
    if (row.saveChoice != nullptr) {
      dialogs.saveChoices.push_back(dir.filePath(QString::fromUtf8(row.saveChoice)));
    } else {
      platform::SetFileDialogs(nullptr);
    }
    form->FileSave1->trigger();
  };
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  const QString seen = WhileModal(
      open,
      [&](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) icon = box->icon();
        TicksWhileOpen();
      },
      [](QDialog* dialog) { dialog->reject(); });

  EXPECT_EQ(seen, QString::fromLatin1(row.modalClass));
  EXPECT_EQ(icon, row.icon);
  EXPECT_TRUE(form->Timer1->Enabled());
  EXPECT_TRUE(clock->running);
  clock->Fire();
  EXPECT_EQ(Slide(), " [2/3]");
}

INSTANTIATE_TEST_SUITE_P(Modals, ModalTable, ::testing::ValuesIn(kModals),
                         [](const auto& info) { return std::string(info.param.name); });

// The save writes the picture that was shown when Ctrl+S was pressed, also
// when the show was due to move on while the dialog was open.
TEST_F(ModalTest, SaveWritesThePictureShownWhenAsked) {
  platform::SetFileDialogs(nullptr);
  Raster24 shown;
  shown.CopyFrom(form->Image1->Picture());
  const QString target = dir.filePath(QStringLiteral("saved.bmp"));
  const QString seen = WhileModal([&] { QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier); },
                                  [&](QDialog*) { TicksWhileOpen(); },
                                  [&](QDialog* dialog) {
                                    static_cast<QFileDialog*>(dialog)->selectFile(target);
                                    dialog->accept();  // the dialog's own accept, as its Save button
                                  });
  ASSERT_EQ(seen, QStringLiteral("QFileDialog"));
  Raster24 saved;
  saved = morlinde::load::LoadPicture(imageio::PictureKind::Bmp, target.toStdString()).raster;
  EXPECT_TRUE(SamePixels(saved, shown));
}

}  // namespace
}  // namespace morlinde::testing
