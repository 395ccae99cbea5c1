#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

#include "file_size_limit.h"
#include "handler_fixture.h"
#include "loader.h"
#include "picture_kind.h"
#include "sizing.h"

namespace morlinde::testing {
namespace {

using Kind = ScriptedMessages::Kind;
const QString kRefusal = QStringLiteral("保存画像がbmp,jpg,tif,gif,pngではありません。");
const QString kOverwrite = QStringLiteral("同じ名前のファイルがすでにあります。上書きしますか？");

class SaveTest : public HandlerTest {
 protected:
  void SaveShown(const QString& path) {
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
    imageio::CnvToBmp(imageio::KindCodeForPath(path.toStdString()), QFile::encodeName(path).toStdString(), raster);
    return raster;
  }

  static int LargestDifference(const Raster24& a, const Raster24& b) {
    int largest = 0;
    for (int y = 0; y < a.Height(); ++y)
      for (int i = 0; i < 3 * a.Width(); ++i)
        largest = std::max(largest, std::abs(a.ScanLine(y)[i] - b.ScanLine(y)[i]));
    return largest;
  }

  static QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QStringList Entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }
};

struct KindRow {
  const char* name;
  const char* file;
  int tolerance;  // largest difference of a byte after the round trip
};
void PrintTo(const KindRow& row, std::ostream* os) { *os << row.name; }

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
  ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text.toStdString();
  const Raster24 saved = Read(path);
  const Raster24& shown = form->Image1->Picture();
  ASSERT_EQ(saved.Width(), 40);
  ASSERT_EQ(saved.Height(), 30);
  EXPECT_LE(LargestDifference(saved, shown), row.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaveKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveTest, TheDialogStartsWithTheLastChosenNameAndCancelWritesNothing) {
  Make();
  LoadUnfitted();
  SaveShown(dir.filePath(QStringLiteral("first.png")));
  QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);  // nothing scripted: cancelled
  QTest::keyClick(form.get(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(dialogs.saveAsked.size(), 3u);
  EXPECT_EQ(dialogs.saveAsked[0].fileName, QString());
  EXPECT_EQ(dialogs.saveAsked[1].fileName, QStringLiteral("first.png"));
  EXPECT_EQ(dialogs.saveAsked[2].fileName, QStringLiteral("first.png"));
  EXPECT_EQ(dialogs.saveAsked[0].filter,
            QStringLiteral("画像ファイル (*.bmp *.jpg *.tif *.gif *.png)|*.bmp; *.jpg; *.tif; *.gif; *.png;"));
  EXPECT_EQ(Entries(), (QStringList{QStringLiteral("first.png"), QStringLiteral("picture.png")}));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SaveTest, NamesOfOtherKindsAreRefusedAndNothingIsWritten) {
  Make();
  LoadUnfitted();
  const QStringList before = Entries();
  const int width = state.xsizeI;
  SaveShown(dir.filePath(QStringLiteral("out.jpeg")));
  SaveShown(dir.filePath(QStringLiteral("out")));
  SaveWhole(dir.filePath(QStringLiteral("whole.tiff")));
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
  EXPECT_EQ(messages.Texts(Kind::YesNo).size(), 3u);
  EXPECT_NE(Bytes(path), original);
  EXPECT_TRUE(SamePixels(Read(path), form->Image1->Picture()));
  EXPECT_TRUE(messages.Texts(Kind::Error).empty());
}

TEST_F(SaveTest, AFailedOverwriteKeepsTheOldFileWhole) {
  Make();
  const QString path = Picture(QStringLiteral("old.bmp"), 4, 4, "BMP");
  const QByteArray original = Bytes(path);
  LoadUnfitted(40, 30);  // its BMP is 3,654 bytes
  const QStringList before = Entries();
  {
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
  state.dX = 7;
  state.dY = -3;
  state.xsizeI = 90;  // as a typed size leaves it
  state.ysizeI = 2000;
  state.xsizeF = 710;
  state.ysizeF = 900 + 138;
  form->ImgDisp();
  Raster24 view;
  view.CopyFrom(form->Image1->Picture());
  const QSize outer = form->OuterSize();

  const QString path = dir.filePath(QStringLiteral("whole.bmp"));
  SaveWhole(path);
  ASSERT_TRUE(messages.shown.empty());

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

TEST_F(SaveTest, AFailedWholePictureSaveBringsTheViewBackThenReports) {
  Make();
  Load(300, 200);
  state.dX = 5;
  QTest::mouseClick(form->Button_P, Qt::LeftButton);
  Raster24 view;
  view.CopyFrom(form->Image1->Picture());
  const QSize area = form->Image1->size();

  const QString path = dir.filePath(QStringLiteral("missing/whole.png"));
  SaveWhole(path);
  EXPECT_EQ(messages.Texts(Kind::Error),
            std::vector<QString>{"Cannot save \"" + path + "\": No such file or directory"});
  EXPECT_EQ(state.dX, 5);
  EXPECT_EQ(form->Image1->size(), area);
  EXPECT_EQ(form->Edit_W->text(), QString::number(area.width()));
  EXPECT_TRUE(SamePixels(form->Image1->Picture(), view));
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
  ASSERT_FALSE(SamePixels(form->Image1->Picture(), shown));
  ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());

  QTest::mouseClick(form->Button_Ci, Qt::LeftButton);
  EXPECT_EQ(state.CurrentFile, "ClipBoard");
  EXPECT_TRUE(SamePixels(state.bmp0, shown));
}

TEST_F(SaveTest, WithoutPictureNothingIsAskedOrCopied) {
  Make();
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
  OpenByDialog(Picture(QStringLiteral("photo.jpeg"), 10, 10, "JPEG"));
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

}  // namespace
}  // namespace morlinde::testing
