// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "file_list.h"
#include "filesystem_lister.h"

using namespace morlinde;
namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the name it chose over the six X letters, so the text must be writable and is
    // copied to path_ only after the call.
    std::string pattern = (fs::temp_directory_path() / "morlinde-lister-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    // The overload with an error code is used because an exception leaving a destructor would end
    // the program.
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }
  // Ends in '/', because folder texts are joined to entry names with nothing in between.
  std::string Slash() const { return path_.string() + "/"; }
  // The stream is a temporary, so the file is written and closed by the end of the statement.
  void Touch(const std::string& name) const { std::ofstream(path_ / name) << "x"; }

 private:
  fs::path path_;
};

// The current folder belongs to the whole process, so it is switched for one scope only. Declared
// as a local, this object is destroyed before the fixture's folder is removed, and the process
// does not remain in a deleted folder.
class InCurrentFolder {
 public:
  // The old folder is read in the initializer, before the body switches to the new one.
  explicit InCurrentFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~InCurrentFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// Written out of order, so that a sorted listing cannot come from the order of creation. Six of
// the seven are pictures.
const std::vector<std::string> kEntries{"img10.jpg", "notes.txt",   "IMG1.png", "b.PNG",
                                        "img2.jpg",  ".hidden.gif", "a.jpg"};

}  // namespace

class FilesystemListerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& name : kEntries) folder_.Touch(name);
    // A folder with a picture's name. The lister returns it like any other entry and the filter
    // looks at names only, which makes eight entries and seven pictures.
    fs::create_directory(folder_.Path() / "x.jpg");
  }
  TempFolder folder_;
  slideshow::FilesystemLister lister_;
};

TEST_F(FilesystemListerTest, ListsEveryEntryInNaturalOrder) {
  // Letter case does not count and runs of digits compare as numbers: IMG1 comes before img2, and
  // img2 before img10.
  EXPECT_EQ(lister_.List(folder_.Slash()), (std::vector<std::string>{".hidden.gif", "a.jpg", "b.PNG", "IMG1.png",
                                                                     "img2.jpg", "img10.jpg", "notes.txt", "x.jpg"}));
  EXPECT_EQ(lister_.List(folder_.Path().string()).size(), 8u);  // without the trailing '/'
}

TEST_F(FilesystemListerTest, EmptyFolderTextIsTheCurrentFolder) {
  InCurrentFolder here(folder_.Path());
  EXPECT_EQ(lister_.List("").size(), 8u);
}

TEST_F(FilesystemListerTest, MissingFolderGivesNothing) {
  // A folder that cannot be listed gives an empty result, not an exception.
  EXPECT_TRUE(lister_.List(folder_.Slash() + "missing/").empty());
  EXPECT_TRUE(lister_.List(folder_.Slash() + "a.jpg/").empty());  // a file, not a folder
}

TEST_F(FilesystemListerTest, SteppingWalksTheRealFolder) {
  ViewerState s;
  s.CurrentFile = folder_.Slash() + "img2.jpg";
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(slideshow::StepFolder(s, lister_, slideshow::Direction::Next));
    seen.push_back(s.CurrentFile.substr(folder_.Slash().size()) + s.ComSlide);
  }
  // img2.jpg is fifth of the seven, so four steps reach 6, 7, 1 and 2, with the wrap after x.jpg.
  EXPECT_EQ(seen, (std::vector<std::string>{"img10.jpg [6/7]", "x.jpg [7/7]", ".hidden.gif [1/7]", "a.jpg [2/7]"}));
  ASSERT_TRUE(slideshow::StepFolder(s, lister_, slideshow::Direction::Previous));
  EXPECT_EQ(s.CurrentFile, folder_.Slash() + ".hidden.gif");
}

TEST_F(FilesystemListerTest, BareNameStepsInTheCurrentFolder) {
  InCurrentFolder here(folder_.Path());
  ViewerState s;
  s.CurrentFile = "b.PNG";
  ASSERT_TRUE(slideshow::StepFolder(s, lister_, slideshow::Direction::Next));
  // The new path stays bare like the old one, so the next step would again look in the current
  // folder.
  EXPECT_EQ(s.CurrentFile, "IMG1.png");
  EXPECT_EQ(s.ComSlide, " [4/7]");
}

// Linux names are bytes; 0xE9 alone is "é" in Latin-1 and no UTF-8 at all,
// so any text conversion on the way gives a name that is not in the folder.
namespace {

struct ByteNameCase {
  // Plain ASCII, as it serves as the test name, where the raw bytes of the target could not stand.
  const char* label;
  const char* folder;  // below the temporary folder, ending in '/'; "" for itself
  const char* target;  // the picture stepped to from a.jpg
};

void PrintTo(const ByteNameCase& row, std::ostream* os) { *os << row.label; }

}  // namespace

class ByteNameStepTest : public ::testing::TestWithParam<ByteNameCase> {
 protected:
  TempFolder root_;
  slideshow::FilesystemLister lister_;
};

TEST_P(ByteNameStepTest, StepsToExactlyTheNamesBytes) {
  const ByteNameCase& c = GetParam();
  const std::string folder = root_.Slash() + c.folder;
  // Does nothing when the row names no subfolder, since the temporary folder is already there.
  fs::create_directories(folder);
  // The target sorts between the other two in each row, so it is 2 of 3 whatever its bytes.
  for (const std::string& name : {std::string("a.jpg"), std::string(c.target), std::string("z.gif")}) {
    std::ofstream(folder + name) << "x";
  }
  EXPECT_EQ(lister_.List(folder), (std::vector<std::string>{"a.jpg", c.target, "z.gif"}));

  ViewerState s;
  s.CurrentFile = folder + "a.jpg";
  ASSERT_TRUE(slideshow::StepFolder(s, lister_, slideshow::Direction::Next));
  EXPECT_EQ(s.CurrentFile, folder + c.target);
  EXPECT_EQ(s.ComSlide, " [2/3]");
  // And on from it: the name is found again in the next listing.
  ASSERT_TRUE(slideshow::StepFolder(s, lister_, slideshow::Direction::Next));
  EXPECT_EQ(s.CurrentFile, folder + "z.gif");
}

// A hex escape takes in all hex digits that follow it. In these names the next character is never
// one, so each escape stays a single byte; a new row needs the same care or a split literal.
const ByteNameCase kByteNameCases[] = {
    {"latin1_name", "", "caf\xE9.png"},
    {"latin1_folder", "\xE9t\xE9/", "m.png"},
    {"latin1_both", "\xE9t\xE9/", "m\xE9l\xE8ze.bmp"},
};

INSTANTIATE_TEST_SUITE_P(Names, ByteNameStepTest, ::testing::ValuesIn(kByteNameCases),
                         [](const auto& info) { return std::string(info.param.label); });
