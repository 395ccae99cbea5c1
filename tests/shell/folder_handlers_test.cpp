// SPDX-License-Identifier: GPL-3.0-or-later
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>

#include "fake_directory_lister.h"
#include "handler_fixture.h"
#include "writer.h"

namespace morlinde::testing {
namespace {

using Kind = ScriptedMessages::Kind;

// Builds small folders in the temporary directory and walks them with the two step buttons. The
// tests read the result from the caption and from CurrentFile, which must both follow a step that
// loads.
class FolderTest : public HandlerTest {
 protected:
  // The folder a.jpg, b.PNG, c.txt, d.gif; each picture has its own width so
  // that the caption tells which one was loaded.
  void MakeExampleFolder() {
    Picture(QStringLiteral("a.jpg"), 11, 8, "JPEG");
    Picture(QStringLiteral("b.PNG"), 12, 8, "PNG");
    Text(QStringLiteral("c.txt"));
    Gif(QStringLiteral("d.gif"), 14, 8);
  }

  // The toolkit writes no GIF; the program's own writer does.
  void Gif(const QString& name, int w, int h) {
    Raster24 picture(w, h);
    // A row takes three bytes per pixel. The grey level 40 + y fits a byte up to a height of 216;
    // the heights used here are 8.
    for (int y = 0; y < h; ++y) std::fill_n(picture.ScanLine(y), 3 * w, static_cast<std::uint8_t>(40 + y));
    imageio::WritePicture(picture, dir.filePath(name));
  }

  void Text(const QString& name, const QByteArray& content = "not a picture") {
    QFile file(dir.filePath(name));
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  QString CaptionFor(const char* rest) const {
    return QStringLiteral("Morlinde(") + Os() + QStringLiteral(") ") + rest;
  }
  std::string PathOf(const char* name) const { return dir.filePath(QString::fromUtf8(name)).toStdString(); }

  void Next() {
    QTest::mouseClick(form->Button_FW, Qt::LeftButton);
    // The step is finished here, so callers can check its result directly after Next or Previous.
    FinishStep();
  }
  void Previous() {
    QTest::mouseClick(form->Button_BF, Qt::LeftButton);
    FinishStep();
  }
};

// With c.txt left out the order is a.jpg, b.PNG, d.gif, and the upper-case extension counts as a
// picture. From place 2 the steps go to 3, wrap to 1, wrap back to 3 and return to 2.
TEST_F(FolderTest, StepsSkipOtherFilesAndWrapAtBothEnds) {
  Make();
  MakeExampleFolder();
  OpenByDialog(dir.filePath(QStringLiteral("b.PNG")));
  // A cursor text set by hand, so that there is something for the load to empty.
  state.ComPos = " (X:1 Y:2)";

  Next();
  EXPECT_EQ(state.CurrentFile, PathOf("d.gif"));
  EXPECT_EQ(Caption(), CaptionFor("d.gif (14x8) [3/3]"));
  EXPECT_EQ(state.ComPos, "");  // emptied by the load
  Next();
  EXPECT_EQ(Caption(), CaptionFor("a.jpg (11x8) [1/3]"));
  Previous();
  EXPECT_EQ(Caption(), CaptionFor("d.gif (14x8) [3/3]"));
  Previous();
  EXPECT_EQ(Caption(), CaptionFor("b.PNG (12x8) [2/3]"));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(ShowsState());
}

TEST_F(FolderTest, ASinglePictureIsReloadedByBothButtons) {
  Make();
  const QString only = Picture(QStringLiteral("only.png"), 20, 10);
  OpenByDialog(only);
  // With one picture the step wraps to the same file and the name cannot show a reload. Only a new
  // display run can, so the mark left by opening is cleared first.
  form->Label_T->clear();
  Next();
  EXPECT_TRUE(Redrawn());
  EXPECT_EQ(Caption(), CaptionFor("only.png (20x10) [1/1]"));
  Previous();
  EXPECT_TRUE(Redrawn());
  EXPECT_EQ(state.CurrentFile, only.toStdString());
}

// The new file arrives after d.gif was opened as the last of three. Going to e.bmp as [4/4]
// instead of wrapping to a.jpg requires the folder to be read again at the step.
TEST_F(FolderTest, APictureAddedMeanwhileIsCountedAtTheNextStep) {
  Make();
  MakeExampleFolder();
  OpenByDialog(dir.filePath(QStringLiteral("d.gif")));
  Picture(QStringLiteral("e.bmp"), 15, 8, "BMP");
  Next();
  EXPECT_EQ(Caption(), CaptionFor("e.bmp (15x8) [4/4]"));
}

TEST_F(FolderTest, WithoutPictureOrFromTheClipboardTheButtonsDoNothing) {
  Make();
  MakeExampleFolder();
  Next();
  Previous();
  EXPECT_TRUE(state.CurrentFile.empty());

  QImage image(30, 20, QImage::Format_RGB32);
  image.fill(qRgb(1, 2, 3));
  QGuiApplication::clipboard()->setImage(image);
  QTest::mouseClick(form->Button_Ci, Qt::LeftButton);
  ASSERT_EQ(state.CurrentFile, "ClipBoard");
  // Forgets the display run of the paste, so that the check below sees only what the two steps
  // did.
  Redrawn();
  Next();
  Previous();
  EXPECT_EQ(state.CurrentFile, "ClipBoard");
  EXPECT_EQ(state.ComSlide, "");
  EXPECT_FALSE(Redrawn());
  EXPECT_TRUE(messages.shown.empty());
}

// CurrentFile moves on to b.png although its load fails. Were it to stay at a.png, each further
// step would meet b.png again and c.png could not be reached.
TEST_F(FolderTest, AnEntryThatFailsToLoadIsNamedAndSteppedPast) {
  Make();
  Picture(QStringLiteral("a.png"), 10, 8);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("b.png")));  // a folder named like a picture
  Picture(QStringLiteral("c.png"), 13, 8);
  OpenByDialog(dir.filePath(QStringLiteral("a.png")));
  const QString shown = Caption();

  Next();
  ASSERT_EQ(messages.Texts(Kind::Error).size(), 1u);
  EXPECT_EQ(state.CurrentFile, PathOf("b.png"));
  EXPECT_EQ(state.ComSlide, " [2/3]");
  EXPECT_EQ(Caption(), shown);  // the display still belongs to a.png
  Next();
  EXPECT_EQ(Caption(), CaptionFor("c.png (13x8) [3/3]"));
}

// After the rename the folder holds A.jpg but no a.jpg. The current name is then not found in the
// listing, so there is no place to step from and nothing may change.
TEST_F(FolderTest, APictureMissingFromItsFolderStaysPut) {
  Make();
  MakeExampleFolder();
  OpenByDialog(dir.filePath(QStringLiteral("a.jpg")));
  ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("a.jpg")), dir.filePath(QStringLiteral("A.jpg"))));
  state.ComSlide = " [1/3]";
  Redrawn();
  Next();
  EXPECT_EQ(state.CurrentFile, PathOf("a.jpg"));  // letter case counts
  EXPECT_EQ(state.ComSlide, " [1/3]");
  EXPECT_FALSE(Redrawn());
}

TEST_F(FolderTest, TheListerDecidesTheOrder) {
  Make();
  MakeExampleFolder();
  auto lister = std::make_unique<fakes::FakeDirectoryLister>();
  const std::string folder = dir.path().toStdString() + "/";
  // The key ends in a slash, as the folder is asked for. The pictures in this order are d.gif,
  // b.PNG, a.jpg, so the step from b.PNG gives a.jpg; in sorted order it would give d.gif.
  lister->folders[folder] = {"d.gif", "c.txt", "b.PNG", "a.jpg"};
  // The form takes ownership here, so the listing has to be filled in before this call.
  form->SetDirectoryLister(std::move(lister));
  OpenByDialog(dir.filePath(QStringLiteral("b.PNG")));
  Next();
  EXPECT_EQ(Caption(), CaptionFor("a.jpg (11x8) [3/3]"));
  Next();
  EXPECT_EQ(Caption(), CaptionFor("d.gif (14x8) [1/3]"));
}

}  // namespace
}  // namespace morlinde::testing
