// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <ostream>

#include "display_run.h"
#include "image_view.h"
#include "load_picture.h"
#include "window_fixture.h"

namespace morlinde::testing {
namespace {

using Kind = ScriptedMessages::Kind;
const QString kRefusal = QStringLiteral("入力画像がbmp,jpg,tif,gif,pngではありません。");

bool SamePixels(const Raster24& a, const Raster24& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + 3 * a.Width(), b.ScanLine(y))) return false;
  }
  return true;
}

TEST_F(WindowTest, DialogPictureIsFittedShownAndReadOut) {
  Make();
  state.ComSlide = " [3/12]";
  OpenByDialog(Picture(QStringLiteral("name.jpg"), 640, 480, "JPEG"));

  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Caption(), QStringLiteral("Morlinde(") + Os() + QStringLiteral(") name.jpg (640x480)"));
  EXPECT_EQ(form->windowHandle()->title(), Caption());
  EXPECT_EQ(state.ComSize, " (640x480)");
  EXPECT_EQ(state.ratio, 187);
  EXPECT_EQ(state.xsizeI, 1196);
  EXPECT_EQ(state.ysizeI, 897);
  EXPECT_EQ(state.xsizeF, 1226);
  EXPECT_EQ(state.ysizeF, 1035);
  EXPECT_EQ(form->Image1->geometry(), QRect(6, 92, 1196, 897));
  EXPECT_EQ(form->OuterSize(), QSize(1226, 1035));
  EXPECT_EQ(form->Label_P->text(), QStringLiteral(" 187%"));
  EXPECT_EQ(form->Edit_W->text(), QStringLiteral("1196"));
  EXPECT_EQ(form->Edit_H->text(), QStringLiteral("897"));
  EXPECT_EQ(form->Label_YC->text(), QStringLiteral(" 0.0"));
  EXPECT_EQ(form->Label_VC->text(), QStringLiteral(" 0.0"));
  EXPECT_EQ(form->Label_UC->text(), QStringLiteral(" 0.0"));
  EXPECT_EQ(form->Label_EC->text(), QStringLiteral(" 1.0"));
  EXPECT_TRUE(form->Label_T->text().startsWith(QStringLiteral("Time: 00:00:")));
  EXPECT_EQ(form->Label_T->width(), form->Label_T->sizeHint().width());
  EXPECT_NE(state.SigmaY, 0.0);

  // The control shows exactly what the pipeline makes of the picture.
  Raster24 A, B;
  pipeline::RenderDisplay(state, A, B);
  EXPECT_TRUE(SamePixels(form->Image1->Picture(), B));
}

TEST_F(WindowTest, OpenDialogStartsWithTheLastChosenNameAndCancelChangesNothing) {
  Make();
  const QString path = Picture(QStringLiteral("first.png"), 40, 30);
  OpenByDialog(path);
  ASSERT_EQ(dialogs.openAsked.size(), 1u);
  EXPECT_EQ(dialogs.openAsked[0].fileName, QString());
  // The first entry as it always was; the second lists every kind read.
  EXPECT_EQ(dialogs.openAsked[0].filter,
            QStringLiteral("画像ファイル (*.bmp *.jpg *.tif *.gif *.png)|*.bmp; *.jpg; *.tif; *.gif; *.png;"
                           "|画像ファイル (すべての対応形式)|*.bmp; *.jpg; *.jpeg; *.jpe; *.jfif; *.tif; *.tiff; "
                           "*.gif; *.png; *.webp; *.avif; *.heic; *.heif; *.jxl;"));

  const QString caption = Caption();
  QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);  // cancelled: nothing scripted
  ASSERT_EQ(dialogs.openAsked.size(), 2u);
  EXPECT_EQ(dialogs.openAsked[1].fileName, QStringLiteral("first.png"));
  EXPECT_EQ(Caption(), caption);
  EXPECT_EQ(state.CurrentFile, path.toStdString());
}

struct KindRow {
  const char* name;
  const char* file;
  const char* format;  // written as; the extension alone decides how it is read
  bool loads;
};
void PrintTo(const KindRow& row, std::ostream* os) { *os << row.name; }

const KindRow kKinds[] = {
    {"UpperJpg", "PHOTO.JPG", "JPEG", true},
    {"MixedPng", "Photo.Png", "PNG", true},
    {"Bmp", "a.bmp", "BMP", true},
    {"Tif", "a.tif", "TIFF", true},
    {"Jpeg", "photo.jpeg", "JPEG", true},
    {"UpperJfif", "PHOTO.JFIF", "JPEG", true},
    {"Tiff", "scan.tiff", "TIFF", true},
    {"Psd", "layers.psd", "PNG", false},
    {"NoExtension", "picture", "PNG", false},
};

class KindTable : public WindowTest, public ::testing::WithParamInterface<KindRow> {};

TEST_P(KindTable, ExtensionDecides) {
  Make();
  const KindRow& row = GetParam();
  const QString path = Picture(QString::fromLatin1(row.file), 32, 24, row.format);
  OpenByDialog(path);
  EXPECT_EQ(state.CurrentFile, path.toStdString());
  if (row.loads) {
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(state.bmp0.Width(), 32);
    EXPECT_EQ(state.ComSize, " (32x24)");
  } else {
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, Kind::Ok);
    EXPECT_EQ(messages.shown[0].text, kRefusal);
    EXPECT_TRUE(state.bmp0.Empty());
    EXPECT_EQ(state.ComSize, "");
    EXPECT_EQ(Caption(), QStringLiteral("Morlinde(") + Os() + QStringLiteral(") "));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindTable, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, RefusedKindKeepsThePictureButTakesTheName) {
  Make();
  OpenByDialog(Picture(QStringLiteral("good.png"), 64, 48));
  const Raster24* before = &state.bmp0;
  const int width = state.bmp0.Width();
  state.ComPos = " (X:1 Y:2)";
  OpenByDialog(Picture(QStringLiteral("photo.psd"), 10, 10, "JPEG"));
  EXPECT_EQ(messages.Texts(Kind::Ok), std::vector<QString>{kRefusal});
  EXPECT_EQ(&state.bmp0, before);
  EXPECT_EQ(state.bmp0.Width(), width);
  EXPECT_EQ(state.ComPos, " (X:1 Y:2)");  // not emptied: the refusal comes first
  EXPECT_EQ(state.ComSize, " (64x48)");
  EXPECT_TRUE(state.CurrentFile.ends_with("photo.psd"));
}

TEST_F(WindowTest, UndecodablePictureReportsTheErrorAndKeepsTheDisplay) {
  Make();
  OpenByDialog(Picture(QStringLiteral("good.png"), 64, 48));
  const QString caption = Caption();
  const QString shownW = form->Edit_W->text();
  Raster24 shown;
  shown.CopyFrom(form->Image1->Picture());
  state.ComPos = " (X:1 Y:2)";
  state.ComSlide = " [1/2]";

  const QString broken = dir.filePath(QStringLiteral("broken.png"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("this is no picture");
  file.close();
  OpenByDialog(broken);

  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, Kind::Error);
  EXPECT_FALSE(messages.shown[0].text.isEmpty());
  EXPECT_EQ(state.CurrentFile, broken.toStdString());
  EXPECT_EQ(state.ComSlide, "");
  EXPECT_EQ(state.ComPos, "");
  EXPECT_EQ(state.ComSize, " (64x48)");
  EXPECT_EQ(state.bmp0.Width(), 64);
  EXPECT_EQ(Caption(), caption);
  EXPECT_EQ(form->Edit_W->text(), shownW);
  EXPECT_TRUE(SamePixels(form->Image1->Picture(), shown));
}

// After a load that failed, the window still shows the previous picture;
// the next redraw (here a zoom step) must caption that picture, while the
// folder steps go on from the file that failed.
struct FailedLoadRow {
  const char* name;
  bool firstFromClipboard;  // the picture shown came from the clipboard, not from a.png
  bool byFolderStep;        // the failing file is reached by the next button, not the dialog
  const char* failing;      // in the folder a.png, b.png (no picture), c.png
  Kind reported;
  const char* afterNext;  // caption tail after the next step: where the steps go on from
};
void PrintTo(const FailedLoadRow& row, std::ostream* os) { *os << row.name; }

const FailedLoadRow kFailedLoads[] = {
    {"UndecodableFromTheDialog", false, false, "b.png", Kind::Error, "c.png (13x8) [3/3]"},
    {"UndecodableByTheNextButton", false, true, "b.png", Kind::Error, "c.png (13x8) [3/3]"},
    {"UndecodableAfterAClipboardPicture", true, false, "b.png", Kind::Error, "c.png (13x8) [3/3]"},
    // Not in the folder's list: the steps find no current picture.
    {"RefusedKind", false, false, "photo.psd", Kind::Ok, nullptr},
};

class FailedLoadTable : public WindowTest, public ::testing::WithParamInterface<FailedLoadRow> {};

TEST_P(FailedLoadTable, RedrawCaptionsTheShownPictureAndStepsGoOnFromTheFailedFile) {
  const FailedLoadRow& row = GetParam();
  Make();
  const QString a = Picture(QStringLiteral("a.png"), 64, 48);
  QFile broken(dir.filePath(QStringLiteral("b.png")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("this is no picture");
  broken.close();
  Picture(QStringLiteral("c.png"), 13, 8);
  Picture(QStringLiteral("photo.psd"), 10, 10, "JPEG");

  QString shown = QStringLiteral("a.png (64x48)");
  if (row.firstFromClipboard) {
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QGuiApplication::clipboard()->setImage(image);
    QTest::mouseClick(form->Button_Ci, Qt::LeftButton);
    shown = QStringLiteral("ClipBoard (100x50)");
  } else {
    OpenByDialog(a);
  }
  const QString prefix = QStringLiteral("Morlinde(") + Os() + QStringLiteral(") ");
  ASSERT_EQ(Caption(), prefix + shown);

  const std::string failing = dir.filePath(QString::fromLatin1(row.failing)).toStdString();
  if (row.byFolderStep) {
    QTest::mouseClick(form->Button_FW, Qt::LeftButton);
    FinishStep();
  } else {
    OpenByDialog(QString::fromStdString(failing));
  }
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, row.reported);
  ASSERT_EQ(state.CurrentFile, failing);

  form->Label_T->clear();
  QTest::mouseClick(form->Button_P, Qt::LeftButton);
  ASSERT_FALSE(form->Label_T->text().isEmpty()) << "no redraw";
  // Neither the failed name nor its place in the folder: the picture shown.
  EXPECT_EQ(Caption(), prefix + shown);

  QTest::mouseClick(form->Button_FW, Qt::LeftButton);
  FinishStep();
  if (row.afterNext != nullptr) {
    EXPECT_EQ(Caption(), prefix + QString::fromLatin1(row.afterNext));
  } else {
    EXPECT_EQ(state.CurrentFile, failing);
    EXPECT_EQ(Caption(), prefix + shown);
  }
  EXPECT_EQ(messages.shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(FailedLoads, FailedLoadTable, ::testing::ValuesIn(kFailedLoads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, WithoutTheFitTheRatioStaysAndTheWindowKeepsItsMinimumWidth) {
  Make();
  QTest::mouseClick(form->CheckBox_A, Qt::LeftButton);
  ASSERT_FALSE(form->CheckBox_A->isChecked());
  state.dX = 5;
  OpenByDialog(Picture(QStringLiteral("plain.png"), 640, 480));
  EXPECT_EQ(state.ratio, 100);
  EXPECT_EQ(state.dX, 5);
  EXPECT_EQ(form->Image1->size(), QSize(640, 480));
  EXPECT_EQ(form->OuterSize(), QSize(710, 618));
}

TEST_F(WindowTest, ClipboardPictureIsCaptionedAsClipBoard) {
  Make();
  QImage image(100, 50, QImage::Format_RGB32);
  image.fill(qRgb(10, 200, 30));
  QGuiApplication::clipboard()->setImage(image);
  state.ComSlide = " [2/5]";
  QTest::mouseClick(form->Button_Ci, Qt::LeftButton);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(state.CurrentFile, "ClipBoard");
  EXPECT_EQ(state.ComSlide, "");
  EXPECT_EQ(Caption(), QStringLiteral("Morlinde(") + Os() + QStringLiteral(") ClipBoard (100x50)"));
  const std::uint8_t* px = state.bmp0.ScanLine(0);
  EXPECT_EQ((std::array<int, 3>{px[0], px[1], px[2]}), (std::array<int, 3>{30, 200, 10}));
}

TEST_F(WindowTest, ClipboardWithoutPictureDoesNothing) {
  Make();
  QGuiApplication::clipboard()->setText(QStringLiteral("only text"));
  QTest::mouseClick(form->Button_Ci, Qt::LeftButton);
  EXPECT_TRUE(state.CurrentFile.empty());
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(WindowTest, OneCommandLineArgumentIsLoadedAtStartUp) {
  const QString path = Picture(QStringLiteral("start.png"), 640, 480);
  Make({path});
  // Decoded before the window was built: the picture and statistics of a load.
  const load::LoadResult loaded = load::LoadPicture(imageio::PictureKind::Png, QFile::encodeName(path).toStdString());
  EXPECT_TRUE(SamePixels(state.bmp0, loaded.raster));
  EXPECT_EQ(state.AveY, loaded.stats.AveY);
  EXPECT_EQ(state.SigmaV, loaded.stats.SigmaV);
  EXPECT_EQ(Caption(), QStringLiteral("Morlinde(") + Os() + QStringLiteral(") start.png (640x480)"));
  EXPECT_EQ(state.ratio, 187);
  EXPECT_EQ(form->OuterSize(), QSize(1226, 1035));
  // Moved up just enough to keep the window on the 1080-pixel screen.
  EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(197, 45));
  // Run beside the showing of the window, and in the control by its first
  // paint; the read-outs as after any run, the time once it is on screen.
  Raster24 A, B;
  pipeline::RenderDisplay(state, A, B);
  EXPECT_TRUE(SamePixels(form->Image1->Picture(), B));
  EXPECT_EQ(form->Image1->geometry(), QRect(6, 92, 1196, 897));
  EXPECT_EQ(form->Label_P->text(), QStringLiteral(" 187%"));
  EXPECT_EQ(form->Edit_W->text(), QStringLiteral("1196"));
  EXPECT_EQ(form->Label_EC->text(), QStringLiteral(" 1.0"));
  EXPECT_TRUE(QTest::qWaitFor([this] { return form->Label_T->text().startsWith(QStringLiteral("Time: 00:00:")); }));
  EXPECT_EQ(form->Label_T->width(), form->Label_T->sizeHint().width());
}

// A handler that comes before the window has ever painted (or a window
// closed before it) finds the first picture's run ended: its own run
// neither meets it on the work rasters nor is overwritten by it.
TEST_F(WindowTest, HandlerBeforeTheFirstPaintFollowsTheFirstRun) {
  const QString path = Picture(QStringLiteral("start.png"), 640, 480);
  const std::string bytes = QFile::encodeName(path).toStdString();
  form = std::make_unique<shell::TSDIAppForm>(state, bytes, nullptr, shell::DecodeAtStart(bytes));
  form->ImgInc->trigger();
  EXPECT_GT(state.ratio, 187);
  Raster24 A, B;
  pipeline::RenderDisplay(state, A, B);
  EXPECT_TRUE(SamePixels(form->Image1->Picture(), B));
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_TRUE(SamePixels(form->Image1->Picture(), B));
}

TEST_F(WindowTest, WindowClosedBeforeItsFirstPaintGoesWithoutThePicture) {
  const QString path = Picture(QStringLiteral("start.png"), 640, 480);
  const std::string bytes = QFile::encodeName(path).toStdString();
  form = std::make_unique<shell::TSDIAppForm>(state, bytes, nullptr, shell::DecodeAtStart(bytes));
  EXPECT_EQ(state.ComSize, " (640x480)");
  form->close();
  EXPECT_TRUE(state.bmp0.Empty());
  EXPECT_TRUE(form->Image1->Picture().Empty());
  form.reset();
}

TEST_F(WindowTest, TwoCommandLineArgumentsLoadNothing) {
  Make({Picture(QStringLiteral("a.png"), 8, 8), Picture(QStringLiteral("b.png"), 8, 8)});
  EXPECT_TRUE(state.CurrentFile.empty());
  EXPECT_EQ(form->OuterSize(), QSize(710, 330));
}

TEST_F(WindowTest, UndecodableCommandLinePictureIsReportedAndTheWindowOpens) {
  const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("\xff\xd8 truncated");
  file.close();
  Make({broken});
  EXPECT_EQ(messages.Texts(Kind::Error).size(), 1u);
  EXPECT_EQ(state.CurrentFile, broken.toStdString());
  EXPECT_TRUE(state.bmp0.Empty());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Caption(), QStringLiteral("Morlinde(") + Os() + QStringLiteral(") "));
}

TEST_F(WindowTest, UnsupportedCommandLineKindIsRefused) {
  Make({dir.filePath(QStringLiteral("notes.txt"))});
  EXPECT_EQ(messages.Texts(Kind::Ok), std::vector<QString>{kRefusal});
  EXPECT_TRUE(state.CurrentFile.ends_with("notes.txt"));
  EXPECT_TRUE(state.bmp0.Empty());
}

// The forms a file manager or a shell may give the one argument in.  Each
// picture is 20 x 10 and lies in the test's folder under `file` (bytes).
struct ArgumentForm {
  const char* label;
  const char* file;
  const char* argument;  // "DIR" stands for the test's folder
  const char* current;   // CurrentFile after start-up, "DIR" as above
  bool loaded;           // else refused by its extension
};

void PrintTo(const ArgumentForm& row, std::ostream* os) { *os << row.label; }

class ArgumentForms : public WindowTest, public ::testing::WithParamInterface<ArgumentForm> {};

TEST_P(ArgumentForms, OpenTheFileTheyName) {
  const ArgumentForm& c = GetParam();
  const std::string folder = QFile::encodeName(dir.path()).toStdString();
  const auto place = [&folder](std::string text) {
    if (const std::size_t at = text.find("DIR"); at != std::string::npos) text.replace(at, 3, folder);
    return text;
  };
  // Written under a plain name, then given its bytes, which a QString may not hold.
  const std::string written = QFile::encodeName(Picture(QStringLiteral("plain.png"), 20, 10)).toStdString();
  ASSERT_EQ(std::rename(written.c_str(), (folder + "/" + c.file).c_str()), 0);
  const QString before = QDir::currentPath();
  QDir::setCurrent(dir.path());  // for names relative to the folder
  Make(std::vector<std::string>{place(c.argument)});
  QDir::setCurrent(before);

  EXPECT_EQ(state.CurrentFile, place(c.current));
  if (c.loaded) {
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(state.ComSize, " (20x10)");
  } else {
    EXPECT_EQ(messages.Texts(Kind::Ok), std::vector<QString>{kRefusal});
    EXPECT_TRUE(state.bmp0.Empty());
  }
}

const ArgumentForm kArgumentForms[] = {
    {"path", "a b.png", "DIR/a b.png", "DIR/a b.png", true},
    {"relative_path", "a b.png", "a b.png", "a b.png", true},
    {"file_uri", "a b.png", "file://DIR/a%20b.png", "DIR/a b.png", true},
    {"file_uri_localhost", "a.png", "file://localhostDIR/a.png", "DIR/a.png", true},
    {"file_uri_not_utf8", "\xE9t\xE9.png", "file://DIR/%E9t%E9.png", "DIR/\xE9t\xE9.png", true},
    {"file_uri_escaped_hash", "a#1.png", "file://DIR/a%231.png", "DIR/a#1.png", true},
    // No option as the one argument: handed to the load, which refuses it
    // for its missing extension.
    {"picture_called_help", "--help", "./--help", "./--help", false},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, ArgumentForms, ::testing::ValuesIn(kArgumentForms),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(WindowTest, FileNameWithTitleMarkShowsAsItIs) {
  Make();
  OpenByDialog(Picture(QStringLiteral("odd[*].png"), 8, 8));
  EXPECT_EQ(form->windowHandle()->title(), QStringLiteral("Morlinde(") + Os() + QStringLiteral(") odd[*].png (8x8)"));
}

}  // namespace
}  // namespace morlinde::testing
