// SPDX-License-Identifier: GPL-3.0-or-later
// File names that are not UTF-8 through the window: Linux names are bytes,
// and the picture must be opened, stepped to and saved beside under exactly
// its bytes.  0xE9 alone is "é" in Latin-1 and no UTF-8 at all, so any text
// conversion on the way turns it into another name that does not exist.

#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "handler_fixture.h"
#include "load_picture.h"
#include "picture_kind.h"
#include "writer.h"

namespace morlinde::testing {
namespace {

const std::string kLatin1Name = "\xE9.png";
const std::string kUtf8Name = "\xC3\xA9.png";  // the same letter typed in a dialog

class FileNameTest : public HandlerTest {
 public:
  // The toolkit sees the Latin-1 name only through a lossy conversion and
  // could not remove it with the folder.
  ~FileNameTest() override {
    for (const std::string& name : Entries()) std::filesystem::remove(Folder() + name);
  }

  // Started with these command-line arguments.
  void Start(const std::vector<std::string>& arguments) { Make(arguments); }

  std::string Folder() const { return QFile::encodeName(dir.path()).toStdString() + "/"; }

  // a.png, z.png and the Latin-1 name, each with its own width so that the
  // loaded picture tells which one it is.  Byte 0xE9 sorts after every
  // ASCII letter.
  void MakeFolder() {
    Write("a.png", 8, 8);
    Write("z.png", 10, 8);
    Write(kLatin1Name, 13, 9);
  }

  void Write(const std::string& name, int w, int h) {
    Raster24 picture(w, h);
    for (int y = 0; y < h; ++y) std::fill_n(picture.ScanLine(y), 3 * w, static_cast<std::uint8_t>(30 + 9 * y));
    imageio::WritePicture(picture, Folder() + name);
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Open a UTF-8 named picture by the dialog, then step.
  void OpenThenClick(const char* name, QPushButton* (*button)(shell::TSDIAppForm&)) {
    Make();
    OpenByDialog(dir.filePath(QString::fromUtf8(name)));
    QTest::mouseClick(button(*form), Qt::LeftButton);
    FinishStep();
  }

  void SaveShownAs(const std::string& name) {
    dialogs.saveChoices.push_back(dir.filePath(QString::fromUtf8(name)));
    QTest::mouseClick(form->ToolButton2, Qt::LeftButton);
  }
};

struct RoadCase {
  const char* label;
  std::function<void(FileNameTest&)> travel;
  const char* slide;     // the folder place in the caption part afterwards
  std::string saved_as;  // a file the road writes next to the picture, if any
};

void PrintTo(const RoadCase& row, std::ostream* os) { *os << row.label; }

class FileNameRoads : public FileNameTest, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(FileNameRoads, ThePictureIsReachedUnderExactlyItsBytes) {
  const RoadCase& row = GetParam();
  MakeFolder();
  row.travel(*this);

  ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text.toStdString();
  EXPECT_EQ(state.CurrentFile, Folder() + kLatin1Name);
  EXPECT_EQ(state.bmp0.Width(), 13) << "another picture was loaded";
  EXPECT_EQ(state.bmp0.Height(), 9);
  EXPECT_EQ(state.ComSlide, row.slide);

  std::vector<std::string> expected{"a.png", "z.png", kLatin1Name};
  if (!row.saved_as.empty()) expected.push_back(row.saved_as);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(), expected);
  if (!row.saved_as.empty()) {
    Raster24 saved;
    saved = morlinde::load::LoadPicture(imageio::PictureKind::Png, Folder() + row.saved_as).raster;
    EXPECT_TRUE(SamePixels(saved, form->Image1->Picture()));
  }
}

const RoadCase kRoads[] = {
    {"command_line", [](FileNameTest& t) { t.Start({t.Folder() + kLatin1Name}); }, "", ""},
    {"next_button",
     [](FileNameTest& t) { t.OpenThenClick("z.png", [](shell::TSDIAppForm& f) { return f.Button_FW; }); }, " [3/3]",
     ""},
    {"previous_button_wrapping",
     [](FileNameTest& t) { t.OpenThenClick("a.png", [](shell::TSDIAppForm& f) { return f.Button_BF; }); }, " [3/3]",
     ""},
    // A name typed in the dialog is text, so it is written as UTF-8: a file
    // of its own beside the Latin-1 one, which stays as it was (and no
    // question about replacing it).
    {"save_shown_beside_it",
     [](FileNameTest& t) {
       t.Start({t.Folder() + kLatin1Name});
       t.SaveShownAs(kUtf8Name);
     },
     "", kUtf8Name},
};

INSTANTIATE_TEST_SUITE_P(Roads, FileNameRoads, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morlinde::testing
