#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    std::string pattern = (fs::temp_directory_path() / "morlinde-lister-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }
  std::string Slash() const { return path_.string() + "/"; }
  void Touch(const std::string& name) const { std::ofstream(path_ / name) << "x"; }

 private:
  fs::path path_;
};

class InCurrentFolder {
 public:
  explicit InCurrentFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~InCurrentFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

const std::vector<std::string> kEntries{"img10.jpg", "notes.txt",   "IMG1.png", "b.PNG",
                                        "img2.jpg",  ".hidden.gif", "a.jpg"};

}  // namespace

class FilesystemListerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& name : kEntries) folder_.Touch(name);
    fs::create_directory(folder_.Path() / "x.jpg");
  }
  TempFolder folder_;
  slideshow::FilesystemLister lister_;
};

TEST_F(FilesystemListerTest, ListsEveryEntryInNaturalOrder) {
  EXPECT_EQ(lister_.List(folder_.Slash()), (std::vector<std::string>{".hidden.gif", "a.jpg", "b.PNG", "IMG1.png",
                                                                     "img2.jpg", "img10.jpg", "notes.txt", "x.jpg"}));
  EXPECT_EQ(lister_.List(folder_.Path().string()).size(), 8u);  // without the trailing '/'
}

TEST_F(FilesystemListerTest, EmptyFolderTextIsTheCurrentFolder) {
  InCurrentFolder here(folder_.Path());
  EXPECT_EQ(lister_.List("").size(), 8u);
}

TEST_F(FilesystemListerTest, MissingFolderGivesNothing) {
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
  EXPECT_EQ(seen, (std::vector<std::string>{"img10.jpg [6/7]", "x.jpg [7/7]", ".hidden.gif [1/7]", "a.jpg [2/7]"}));
  ASSERT_TRUE(slideshow::StepFolder(s, lister_, slideshow::Direction::Previous));
  EXPECT_EQ(s.CurrentFile, folder_.Slash() + ".hidden.gif");
}

TEST_F(FilesystemListerTest, BareNameStepsInTheCurrentFolder) {
  InCurrentFolder here(folder_.Path());
  ViewerState s;
  s.CurrentFile = "b.PNG";
  ASSERT_TRUE(slideshow::StepFolder(s, lister_, slideshow::Direction::Next));
  EXPECT_EQ(s.CurrentFile, "IMG1.png");
  EXPECT_EQ(s.ComSlide, " [4/7]");
}
