// SPDX-License-Identifier: GPL-3.0-or-later
#include <optional>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

#include "address_space_left.h"
#include "file_size_limit.h"
#include "handler_fixture.h"
#include "load_picture.h"
#include "picture_kind.h"
#include "sizing.h"
#include "writer.h"

namespace morlinde::testing {
namespace {

using Kind = ScriptedMessages::Kind;
// The tests compare these two texts with the shown messages character for character, so a change
// of wording in the save handlers has to be made here as well.
const QString kRefusal = QStringLiteral("保存画像がbmp,jpg,tif,gif,pngではありません。");
const QString kOverwrite = QStringLiteral("同じ名前のファイルがすでにあります。上書きしますか？");

// Drives the save handlers through the form's own buttons and shortcuts. A test queues the
// dialog's answer, clicks, and then compares the recorded messages, the folder's entries and the
// file read back with what the form still shows.
class SaveTest : public HandlerTest {
 protected:
  void SaveShown(const QString& path) {
    // The path must be queued before the click, because the handler asks for it while the click is
    // being delivered. A dialog that finds nothing queued counts as cancelled.
    dialogs.saveChoices.push_back(path);
    QTest::mouseClick(form->ToolButton2, Qt::LeftButton);
  }
  void SaveWhole(const QString& path) {
    dialogs.saveChoices.push_back(path);
    QTest::mouseClick(form->ToolButton3, Qt::LeftButton);
  }

  // The file as the loader reads it.
  static Raster24 Read(const QString& path) {
    Raster24 raster;
    // The path's extension decides how the bytes are decoded, so the file name a test chooses also
    // fixes the format it expects to find. encodeName turns the path into the form the file system
    // uses.
    raster =
        morlinde::load::LoadPicture(imageio::KindForPath(path.toStdString()), QFile::encodeName(path).toStdString())
            .raster;
    return raster;
  }

  // Compares byte by byte, three bytes to a pixel, and returns the largest distance found. Values
  // of 200 and 192 give 8, for example. An empty first raster gives 0.
  static int LargestDifference(const Raster24& a, const Raster24& b) {
    int largest = 0;
    // The bounds come from the first raster alone, so the second must be at least as large.
    // Callers check the sizes before they call.
    for (int y = 0; y < a.Height(); ++y)
      for (int i = 0; i < 3 * a.Width(); ++i)
        largest = std::max(largest, std::abs(a.ScanLine(y)[i] - b.ScanLine(y)[i]));
    return largest;
  }

  // The raw bytes on the disk, for checks that a file was left untouched or came out identical.
  // The result is empty both for an empty file and for one that cannot be opened.
  static QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Hidden files are listed too, so a leftover temporary file with a leading dot would also show
  // up as a difference. QDir sorts by name unless told otherwise, which lets tests compare whole
  // lists.
  QStringList Entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }

  // Keeps the progress dialogs that were opened, with their label and steps. A test can act in the
  // middle of a save through cancelWhen and duringStep.
  ScriptedProgress progress;
};

struct KindRow {
  const char* name;
  const char* file;
  int tolerance;  // largest difference of a byte after the round trip
};
// GoogleTest finds this function by argument lookup and prints the row's name when a test fails;
// without it the report would show the struct's raw bytes.
void PrintTo(const KindRow& row, std::ostream* os) { *os << row.name; }

// The tolerance is 0 where the format must give back identical bytes. The capitals in out.JPG also
// check that the case of the extension makes no difference.
const KindRow kKinds[] = {
    {"Bmp", "out.bmp", 0},  {"Png", "out.png", 0},
    {"Tif", "out.tif", 0},  {"Jpg", "out.JPG", 8},  // quality 100, but still lossy
    {"Gif", "out.gif", 48},                         // a palette of at most 256 colours for a ramp of more
};

class SaveKinds : public SaveTest, public ::testing::WithParamInterface<KindRow> {};

TEST_P(SaveKinds, TheDisplayedPictureRoundTripsThroughTheLoader) {
  const KindRow& row = GetParam();
  Make();
  LoadUnfitted(40, 30);
  QTest::mouseClick(form->Button_YP, Qt::LeftButton);  // a processed picture, not the source
  const QString path = dir.filePath(QString::fromLatin1(row.file));
  SaveShown(path);
  // The text after << is evaluated only when the assertion fails, and then the list has a first
  // element, so shown[0] is never read from an empty list.
  ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text.toStdString();
  const Raster24 saved = Read(path);
  const Raster24& shown = form->Image1->Picture();
  // Both sizes are asserted, not just expected, because LargestDifference walks the saved raster's
  // size and would read past the shown one if the saved one were larger.
  ASSERT_EQ(saved.Width(), 40);
  ASSERT_EQ(saved.Height(), 30);
  EXPECT_LE(LargestDifference(saved, shown), row.tolerance);
}

// The row's name becomes the end of the test's name. GoogleTest therefore needs it to be unique
// within the table and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, SaveKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveTest, TheDialogStartsWithTheLastChosenNameAndCancelWritesNothing) {
  Make();
  LoadUnfitted();
  SaveShown(dir.filePath(QStringLiteral("first.png")));
  QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);  // nothing scripted: cancelled
  QTest::keyClick(form.get(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(dialogs.saveAsked.size(), 3u);
  // The proposal is a bare file name without its folder. It is empty before the first save, and
  // the cancelled second dialog does not change it, so the third one still proposes first.png.
  EXPECT_EQ(dialogs.saveAsked[0].fileName, QString());
  EXPECT_EQ(dialogs.saveAsked[1].fileName, QStringLiteral("first.png"));
  EXPECT_EQ(dialogs.saveAsked[2].fileName, QStringLiteral("first.png"));
  EXPECT_EQ(dialogs.saveAsked[0].filter,
            QStringLiteral("画像ファイル (*.bmp *.jpg *.tif *.gif *.png)|*.bmp; *.jpg; *.tif; *.gif; *.png;"));
  EXPECT_EQ(Entries(), (QStringList{QStringLiteral("first.png"), QStringLiteral("picture.png")}));
  EXPECT_TRUE(messages.shown.empty());
}

// Read-only kinds and names of no kind get the saving refusal, text unchanged.
TEST_F(SaveTest, NamesOfOtherKindsAreRefusedAndNothingIsWritten) {
  Make();
  LoadUnfitted();
  const QStringList before = Entries();
  const int width = state.xsizeI;
  SaveShown(dir.filePath(QStringLiteral("out.webp")));
  SaveShown(dir.filePath(QStringLiteral("out")));
  SaveWhole(dir.filePath(QStringLiteral("whole.heic")));
  EXPECT_EQ(messages.Texts(Kind::Ok), (std::vector<QString>{kRefusal, kRefusal, kRefusal}));
  EXPECT_EQ(Entries(), before);
  EXPECT_EQ(state.xsizeI, width);
  EXPECT_FALSE(Redrawn());  // refused before the whole picture is rendered
}

TEST_F(SaveTest, AnExistingFileIsReplacedOnlyAfterYes) {
  Make();
  LoadUnfitted(40, 30);
  const QString path = dir.filePath(QStringLiteral("picture.png"));  // the loaded picture's own file
  const QByteArray original = Bytes(path);
  // Changes the displayed picture, so that a save which went through despite the answer No would
  // leave other bytes in the file than the original ones.
  QTest::mouseClick(form->Button_YP, Qt::LeftButton);

  messages.answers = {false};
  SaveShown(path);
  EXPECT_EQ(messages.Texts(Kind::YesNo), std::vector<QString>{kOverwrite});
  EXPECT_EQ(Bytes(path), original);
  messages.answers = {false};
  SaveWhole(path);
  EXPECT_EQ(Bytes(path), original);

  messages.answers = {true};
  SaveShown(path);
  // The count runs over the whole test: two questions answered with No, one from each kind of
  // save, and this one answered with Yes.
  EXPECT_EQ(messages.Texts(Kind::YesNo).size(), 3u);
  EXPECT_NE(Bytes(path), original);
  EXPECT_TRUE(SamePixels(Read(path), form->Image1->Picture()));
  EXPECT_TRUE(messages.Texts(Kind::Error).empty());
}

TEST_F(SaveTest, AFailedOverwriteKeepsTheOldFileWhole) {
  Make();
  const QString path = Picture(QStringLiteral("old.bmp"), 4, 4, "BMP");
  const QByteArray original = Bytes(path);
  // A row takes 40 x 3 = 120 bytes, which needs no padding, so 30 rows make 3,600 bytes and the
  // headers add 54. The limit of 1,024 is therefore reached in the middle of the pixel data.
  LoadUnfitted(40, 30);  // its BMP is 3,654 bytes
  const QStringList before = Entries();
  {
    // The inner block ends the limit's life before the checks below run. The expected reason in
    // the message is the system's own text for a file that exceeds such a limit.
    FileSizeLimit limit(1024);  // as a full disk
    messages.answers = {true};
    SaveShown(path);
  }
  EXPECT_EQ(messages.Texts(Kind::Error), std::vector<QString>{"Cannot save \"" + path + "\": File too large"});
  EXPECT_EQ(Bytes(path), original);
  EXPECT_EQ(Entries(), before);  // no partial file left behind
}

TEST_F(SaveTest, TheWholePictureIsTheSourceAtTheRatioFromItsCornerAndTheViewComesBack) {
  Make();
  Load(300, 200);
  ASSERT_EQ(state.ratio, 450);
  QTest::mouseClick(form->Button_O, Qt::LeftButton);
  for (int i = 0; i < 10; ++i) QTest::mouseClick(form->Button_MM, Qt::LeftButton);  // 50 %
  ASSERT_EQ(state.ratio, 50);
  // Moves the view far from what a whole-picture save needs: the offsets are not zero, and the 90
  // x 2000 area has nothing to do with the 150 x 100 result. Anything the save failed to restore
  // would show.
  state.dX = 7;
  state.dY = -3;
  state.xsizeI = 90;  // as a typed size leaves it
  state.ysizeI = 2000;
  state.xsizeF = 710;
  state.ysizeF = 900 + 138;
  // The values above were written straight into the state, so the view has to be drawn again
  // before the control's size, picture and read-outs are taken as the reference.
  form->ImgDisp();
  Raster24 view;
  // A copy is needed because Picture() refers to the control's own raster, which the save replaces
  // and then restores. Comparing through the reference would compare the raster with itself.
  view.CopyFrom(form->Image1->Picture());
  const QSize outer = form->OuterSize();

  const QString path = dir.filePath(QStringLiteral("whole.bmp"));
  SaveWhole(path);
  ASSERT_TRUE(messages.shown.empty());

  // Computes the expected file independently of the form. The source, ratio and processing
  // settings are copied, while offsets and area sizes are left out on purpose, since the view must
  // not influence the file.
  ViewerState whole;
  whole.bmp0.CopyFrom(state.bmp0);
  whole.ratio = state.ratio;
  whole.Hokan = state.Hokan;
  whole.Ave = state.Ave;
  whole.AveNum = state.AveNum;
  whole.Edge = state.Edge;
  whole.CoefE = state.CoefE;
  geometry::FrmSizMod3(whole, {1920, 1080});
  Raster24 A, B;
  pipeline::RenderDisplay(whole, A, B);
  const Raster24 saved = Read(path);
  // 50 % of 300 x 200 is 150 x 100, although the display area is 90 x 2000.
  EXPECT_EQ(saved.Width(), 150);
  EXPECT_EQ(saved.Height(), 100);
  EXPECT_TRUE(SamePixels(saved, B));

  EXPECT_EQ(state.dX, 7);
  EXPECT_EQ(state.dY, -3);
  EXPECT_EQ(form->Image1->size(), QSize(90, 2000));
  EXPECT_EQ(form->Edit_W->text(), QStringLiteral("90"));
  EXPECT_EQ(form->Edit_H->text(), QStringLiteral("2000"));
  EXPECT_EQ(form->OuterSize(), outer);
  EXPECT_TRUE(SamePixels(form->Image1->Picture(), view));
}

// The whole picture is shown at its full size while it is written, which
// moves a window that grows past the screen; the window goes back with the view.
TEST_F(SaveTest, TheWindowGoesBackToItsPlaceAfterAWholePictureSave) {
  Make();
  LoadUnfitted(300, 200);
  state.ratio = 900;  // 2700 x 1800, larger than the screen
  form->move(300, 150);
  // The frame geometry holds the position as well as the size, so a window that came back in the
  // right size but at another place would fail too.
  const QRect before = form->frameGeometry();
  SaveWhole(dir.filePath(QStringLiteral("whole.bmp")));
  ASSERT_TRUE(messages.shown.empty());
  EXPECT_EQ(form->frameGeometry(), before);
}

TEST_F(SaveTest, AFailedWholePictureSaveBringsTheViewBackThenReports) {
  Make();
  Load(300, 200);
  state.dX = 5;
  QTest::mouseClick(form->Button_P, Qt::LeftButton);
  Raster24 view;
  view.CopyFrom(form->Image1->Picture());
  const QSize area = form->Image1->size();

  // The extension is one that can be saved, so the name is not refused. The save fails later,
  // because the folder named missing does not exist.
  const QString path = dir.filePath(QStringLiteral("missing/whole.png"));
  SaveWhole(path);
  EXPECT_EQ(messages.Texts(Kind::Error),
            std::vector<QString>{"Cannot save \"" + path + "\": No such file or directory"});
  EXPECT_EQ(state.dX, 5);
  EXPECT_EQ(form->Image1->size(), area);
  EXPECT_EQ(form->Edit_W->text(), QString::number(area.width()));
  EXPECT_TRUE(SamePixels(form->Image1->Picture(), view));
}

// 15000 x 15000 takes 675 MB a raster and the render holds two at once; a
// 32-bit program may not find that room.  The save then fails like any
// other: the view comes back, the reason is told, no file is left.
TEST_F(SaveTest, AWholePictureSaveWithoutRoomInMemoryBringsTheViewBackThenReports) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's heap lies apart from the address space this test takes away";
#else
  Make();
  LoadUnfitted(1500, 1500);
  state.ratio = 1000;  // the whole picture: 15000 x 15000
  state.dX = -4;
  form->ImgDisp();
  Raster24 view;
  view.CopyFrom(form->Image1->Picture());
  const QSize area = form->Image1->size();
  const QSize outer = form->OuterSize();
  const QStringList before = Entries();

  {
    // This leaves 1,073,741,824 bytes. One raster of 675,000,000 bytes fits, but the two that the
    // render holds together need 1,350,000,000. The block ends before the checks, which need
    // memory themselves.
    const AddressSpaceLeft room(std::size_t{1} << 30);
    SaveWhole(dir.filePath(QStringLiteral("whole.bmp")));
  }
  const std::vector<QString> errors = messages.Texts(Kind::Error);
  ASSERT_EQ(errors.size(), 1u);
  // Looks for a single word in any case, so the test does not depend on the exact wording of the
  // reason.
  EXPECT_TRUE(errors[0].contains(QStringLiteral("memory"), Qt::CaseInsensitive)) << errors[0].toStdString();
  EXPECT_EQ(state.dX, -4);
  EXPECT_EQ(state.ratio, 1000);
  EXPECT_EQ(form->Image1->size(), area);
  EXPECT_EQ(form->OuterSize(), outer);
  EXPECT_EQ(form->Edit_W->text(), QString::number(area.width()));
  EXPECT_TRUE(SamePixels(form->Image1->Picture(), view));
  EXPECT_EQ(Entries(), before);
#endif
}

TEST_F(SaveTest, TheDisplayedPictureIncludesGreyOffThePictureAndAnAreaLargerThanTheWindow) {
  Make();
  LoadUnfitted(40, 30);
  state.dX = 10;
  state.xsizeI = 60;
  state.ysizeI = 1200;  // beyond the window's height
  QTest::mouseClick(form->Button_YP, Qt::LeftButton);
  const QString path = dir.filePath(QStringLiteral("shown.bmp"));
  SaveShown(path);
  const Raster24 saved = Read(path);
  ASSERT_EQ(saved.Width(), 60);
  ASSERT_EQ(saved.Height(), 1200);
  EXPECT_TRUE(SamePixels(saved, form->Image1->Picture()));
  // The top left pixel lies off the picture, so it shows the fill colour, 128 in all three
  // channels. The bytes are widened to int so that a failure prints numbers, not characters.
  const std::uint8_t* corner = saved.ScanLine(0);
  EXPECT_EQ((std::array<int, 3>{corner[0], corner[1], corner[2]}), (std::array<int, 3>{128, 128, 128}));
}

TEST_F(SaveTest, TheClipboardGetsTheDisplayedPictureAndGivesItBack) {
  Make();
  LoadUnfitted(40, 30);
  QTest::mouseClick(form->Button_VP, Qt::LeftButton);
  Raster24 shown;
  shown.CopyFrom(form->Image1->Picture());
  QTest::mouseClick(form->Button_Co, Qt::LeftButton);
  // The clipboard keeps its own copy: the next run replaces the control's.
  QTest::mouseClick(form->Button_VM, Qt::LeftButton);
  // Makes sure that the display has really changed. Otherwise the picture pasted below could match
  // without having come from the clipboard.
  ASSERT_FALSE(SamePixels(form->Image1->Picture(), shown));
  ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());

  QTest::mouseClick(form->Button_Ci, Qt::LeftButton);
  EXPECT_EQ(state.CurrentFile, "ClipBoard");
  // A pasted picture becomes the new source, so the comparison is with bmp0 and not with the
  // control, whose picture has been processed.
  EXPECT_TRUE(SamePixels(state.bmp0, shown));
}

TEST_F(SaveTest, WithoutPictureNothingIsAskedOrCopied) {
  Make();
  // A marker on the clipboard: both an unwanted copy and an unwanted clearing would remove this
  // text.
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  SaveShown(dir.filePath(QStringLiteral("a.png")));
  SaveWhole(dir.filePath(QStringLiteral("b.png")));
  QTest::mouseClick(form->Button_Co, Qt::LeftButton);
  EXPECT_TRUE(dialogs.saveAsked.empty());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  EXPECT_TRUE(Entries().isEmpty());
}

// A refused first load leaves a name but no picture: the handlers run on an
// empty source without failing, and the clipboard is not emptied.
TEST_F(SaveTest, AfterARefusedFirstLoadTheHandlersStayHarmless) {
  Make();
  OpenByDialog(Picture(QStringLiteral("photo.psd"), 10, 10, "JPEG"));
  // HasPicture() being true does not mean that there are pixels. Both conditions are asserted
  // first, because this combination is what the clicks below have to cope with.
  ASSERT_TRUE(state.HasPicture());
  ASSERT_TRUE(state.bmp0.Empty());
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
           form->Button_PP, form->Button_YP, form->Button_R, form->Button_O, form->Button_FW, form->Button_Co}) {
    QTest::mouseClick(button, Qt::LeftButton);
  }
  QTest::mouseClick(form->Image1, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(messages.Texts(Kind::Error), std::vector<QString>{});
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

// ---- The whole-picture save's progress and its Cancel --------------------------

// What the view holds before a whole-picture save, to compare after it.
struct ViewSnapshot {
  // Snapshot() fills these members by position, so their order and the order of its initialisers
  // must change together.
  int xsizeI, ysizeI, xsizeF, ysizeF, dX, dY;
  QSize area, outer;
  QString width, height;
  Raster24 picture;
  // Leaves the picture out. ExpectViewBack compares it separately, so that a failure tells whether
  // the numbers or the pixels did not come back.
  bool SameValues(const ViewSnapshot& o) const {
    return xsizeI == o.xsizeI && ysizeI == o.ysizeI && xsizeF == o.xsizeF && ysizeF == o.ysizeF && dX == o.dX &&
           dY == o.dY && area == o.area && outer == o.outer && width == o.width && height == o.height;
  }
};

// Adds a view with known offsets, a snapshot to compare before and after, and an independently
// rendered whole picture. The tests load first, take the snapshot, save, and then call
// ExpectViewBack.
class WholeSaveProgressTest : public SaveTest {
 protected:
  // A picture whose whole-picture save takes many rows and many writes, seen
  // from a view that is not the whole-picture one.
  void LoadAndMoveTheView() {
    Make();
    Load(300, 200);  // fitted: 450 %, a 1350 x 900 whole picture
    // The offsets are 0 while the whole picture is shown, so values other than 0 reveal a save
    // that does not put the view back.
    state.dX = 9;
    state.dY = -4;
    QTest::mouseClick(form->Button_P, Qt::LeftButton);
  }

  ViewSnapshot Snapshot() const {
    ViewSnapshot v{
        state.xsizeI,         state.ysizeI,      state.xsizeF,         state.ysizeF,         state.dX, state.dY,
        form->Image1->size(), form->OuterSize(), form->Edit_W->text(), form->Edit_H->text(), {}};
    v.picture.CopyFrom(form->Image1->Picture());
    return v;
  }

  void ExpectViewBack(const ViewSnapshot& view) const {
    const ViewSnapshot now = Snapshot();
    EXPECT_TRUE(now.SameValues(view)) << "sizes, offsets or read-outs did not come back";
    EXPECT_TRUE(SamePixels(now.picture, view.picture)) << "the picture shown did not come back";
  }

  // What the pipeline makes of the whole picture, without any dialog.
  Raster24 WholePicture() const {
    // Works on a state of its own and leaves the form's untouched, so it can run before or after a
    // snapshot. A new setting that changes the rendered pixels has to be copied here too.
    ViewerState whole;
    whole.bmp0.CopyFrom(state.bmp0);
    whole.ratio = state.ratio;
    whole.Hokan = state.Hokan;
    whole.Ave = state.Ave;
    whole.AveNum = state.AveNum;
    whole.Edge = state.Edge;
    whole.CoefE = state.CoefE;
    geometry::FrmSizMod3(whole, {1920, 1080});
    Raster24 A, B;
    pipeline::RenderDisplay(whole, A, B);
    return B;
  }
};

struct CancelRow {
  const char* name;
  const char* file;
  std::int64_t from;  // the first bar value of the part to cancel in: 0 the render, 500 the writing
  int nth;            // cancel at the nth step from there (the render's last step is the first at 500)
  bool existing;      // a file of that name is there already
};
void PrintTo(const CancelRow& row, std::ostream* os) { *os << row.name; }

// The render fills the bar from 0 to 500, so 200 is 40 % of it. The rows for the writing wait for
// the third step from 500 on, because the first of these still belongs to the render.
const CancelRow kCancels[] = {
    {"RenderAt40PercentToBmp", "whole.bmp", 200, 1, false},
    {"RenderAtItsStartOverAnExistingPng", "whole.png", 0, 1, true},
    {"WritingBmpRows", "whole.bmp", 500, 3, true},
    {"WritingGifRows", "whole.gif", 500, 3, false},
    {"WritingPngThroughTheFile", "whole.png", 500, 3, true},
    {"WritingTifThroughTheFile", "whole.tif", 500, 3, false},
    {"WritingJpgThroughTheFile", "whole.jpg", 500, 3, true},
};

class WholeSaveCancel : public WholeSaveProgressTest, public ::testing::WithParamInterface<CancelRow> {};

TEST_P(WholeSaveCancel, LeavesNoFileKeepsTheOldOneAndBringsTheViewBack) {
  const CancelRow& row = GetParam();
  LoadAndMoveTheView();
  const QString path = dir.filePath(QString::fromLatin1(row.file));
  const QByteArray old("the picture the user already had");
  if (row.existing) {
    // The file is closed and its bytes are flushed when the block ends, before the folder is
    // listed and the save starts.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(old);
  }
  const QStringList before = Entries();
  const ViewSnapshot view = Snapshot();

  int seen = 0;
  // The && keeps steps before row.from out of the count. With from 500 and nth 3, steps at 480,
  // 500, 510 and 520 leave seen at 0, 1, 2 and 3, so the cancel comes at 520.
  progress.cancelWhen = [&](const ScriptedProgress::Step& step) { return step.done >= row.from && ++seen == row.nth; };
  // In rows without an existing file no question is asked, and this answer stays unused.
  messages.answers = {true};  // replace the existing file
  SaveWhole(path);

  ASSERT_EQ(progress.opened.size(), 1u);
  const auto& steps = progress.opened[0].steps;
  ASSERT_FALSE(steps.empty());
  // Cancelled where the row says, and nothing went on after it.
  EXPECT_GE(steps.back().done, row.from);
  // For the rows that cancel while writing, the bound is 1000, so the bar must not have reached
  // its end.
  EXPECT_LT(steps.back().done, row.from + 500);
  EXPECT_TRUE(progress.opened[0].closed);
  EXPECT_TRUE(messages.Texts(Kind::Error).empty());  // a cancel is no failure
  EXPECT_EQ(Entries(), before);
  if (row.existing) {
    EXPECT_EQ(Bytes(path), old);
  }
  ExpectViewBack(view);
}

INSTANTIATE_TEST_SUITE_P(Cancels, WholeSaveCancel, ::testing::ValuesIn(kCancels),
                         [](const auto& info) { return std::string(info.param.name); });

struct CompletedRow {
  const char* name;
  const char* file;
};
void PrintTo(const CompletedRow& row, std::ostream* os) { *os << row.name; }

const CompletedRow kCompleted[] = {
    {"Bmp", "whole.bmp"}, {"Gif", "whole.gif"}, {"Png", "whole.png"}, {"Tif", "whole.tif"}, {"Jpg", "whole.jpg"},
};

class WholeSaveCompleted : public WholeSaveProgressTest, public ::testing::WithParamInterface<CompletedRow> {};

TEST_P(WholeSaveCompleted, WritesTheFileASaveWithoutDialogWritesAndTheBarRisesToItsEnd) {
  const CompletedRow& row = GetParam();
  LoadAndMoveTheView();
  const ViewSnapshot view = Snapshot();
  const QString path = dir.filePath(QString::fromLatin1(row.file));
  const QString plain = dir.filePath(QStringLiteral("plain_") + QString::fromLatin1(row.file));
  // The reference goes through the same writer but without a progress dialog. The prefix stands in
  // front of the name, so the extension, and with it the format, stays the same.
  imageio::WritePicture(WholePicture(), plain);

  SaveWhole(path);
  ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text.toStdString();
  EXPECT_EQ(Bytes(path), Bytes(plain));

  ASSERT_EQ(progress.opened.size(), 1u);
  EXPECT_EQ(progress.opened[0].label, QStringLiteral("全体画像を保存しています…"));
  const auto& steps = progress.opened[0].steps;
  ASSERT_FALSE(steps.empty());
  bool renderTold = false, writingTold = false;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].total, 1000) << "step " << i;
    if (i > 0) {
      // Neighbouring steps may hold the same value, but the bar must never go back, not even where
      // the render hands over to the writing.
      EXPECT_GE(steps[i].done, steps[i - 1].done) << "step " << i;
    }
    // A value of 0 is not counted, since it would only show that the dialog had opened. A step
    // strictly between 0 and 500 proves that the render itself reports progress.
    renderTold = renderTold || (steps[i].done > 0 && steps[i].done < 500);
    writingTold = writingTold || (steps[i].done >= 500 && steps[i].done < 1000);
  }
  EXPECT_TRUE(renderTold);
  EXPECT_TRUE(writingTold);
  EXPECT_EQ(steps.back().done, 1000);
  EXPECT_TRUE(progress.opened[0].closed);
  ExpectViewBack(view);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WholeSaveCompleted, ::testing::ValuesIn(kCompleted),
                         [](const auto& info) { return std::string(info.param.name); });

// Until the file is complete, what the dialog lets the window repaint is the
// whole picture that is written; only after the dialog has closed does the
// view come back.
TEST_F(WholeSaveProgressTest, TheWindowShowsTheWholePictureUntilTheFileIsComplete) {
  LoadAndMoveTheView();
  const Raster24 whole = WholePicture();
  const ViewSnapshot view = Snapshot();
  // Stays empty unless a step reaches 1000, so the assertion after the save also proves that the
  // snapshot was taken at all.
  std::optional<ViewSnapshot> writing;
  progress.duringStep = [&] {
    // The current step is already in the list when this runs, and the dialog is still open. At
    // 1000 the file is complete but the view has not yet been put back.
    if (progress.opened[0].steps.back().done == 1000) writing = Snapshot();
  };
  SaveWhole(dir.filePath(QStringLiteral("whole.bmp")));
  ASSERT_TRUE(writing.has_value());
  EXPECT_EQ(QSize(writing->xsizeI, writing->ysizeI), QSize(whole.Width(), whole.Height()));
  EXPECT_EQ(writing->dX, 0);
  EXPECT_EQ(writing->dY, 0);
  EXPECT_TRUE(SamePixels(writing->picture, whole));
  ExpectViewBack(view);
}

}  // namespace
}  // namespace morlinde::testing
