// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <ostream>

#include <string>
#include <vector>

#include "fake_directory_lister.h"
#include "file_list.h"

using namespace morlinde;
using fakes::FakeDirectoryLister;
using slideshow::Direction;

namespace {

// Stepping through the pictures of a folder is tested here against a fake lister that answers from
// a map and records which folders it was asked for. IsPictureName filters the entries, FileGet
// turns the rest into paths, and FileSearch finds the current file among them and moves on,
// writing the new path and the caption " [position/count]" into the state. StepFolder is the entry
// above these that first turns away states with no file to step from. This folder holds three
// pictures and one text file.
FakeDirectoryLister PicsFolder() {
  FakeDirectoryLister lister;
  lister.folders["/pics/"] = {"a.jpg", "b.PNG", "c.txt", "d.gif"};
  return lister;
}

ViewerState At(const std::string& file, const std::string& slide = "") {
  ViewerState s;
  s.CurrentFile = file;
  s.ComSlide = slide;
  return s;
}

}  // namespace

struct NameCase {
  std::string name;
  std::string entry;
  bool picture;
};

// Rows print as their name when a case fails.
void PrintTo(const NameCase& row, std::ostream* os) { *os << row.name; }

class PictureName : public ::testing::TestWithParam<NameCase> {};

// The table accepts twelve extensions without regard to letter case. What follows the last dot
// decides: "x.png.txt" is refused, while ".png" passes with nothing before the dot.
TEST_P(PictureName, KeepsTheFiveKindsInAnyCase) {
  EXPECT_EQ(slideshow::IsPictureName(GetParam().entry), GetParam().picture);
}

const NameCase kNames[] = {
    {"Jpg", "a.jpg", true},
    {"UpperJpg", "PHOTO.JPG", true},
    {"MixedPng", "Photo.Png", true},
    {"Bmp", "x.bmp", true},
    {"Tif", "x.Tif", true},
    {"Gif", "x.gif", true},
    {"DotFile", ".png", true},
    {"Jpeg", "photo.jpeg", true},
    {"Jfif", "photo.JFIF", true},
    {"Tiff", "scan.tiff", true},
    {"Webp", "web.webp", true},
    {"Heic", "IMG_0042.HEIC", true},
    {"Avif", "a.avif", true},
    {"Jxl", "a.jxl", true},
    {"Psd", "layers.psd", false},
    {"NoExtension", "picture", false},
    {"Text", "c.txt", false},
    {"TrailingDot", "x.", false},
    {"PictureThenText", "x.png.txt", false},
};

// The row name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, PictureName, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return info.param.name; });

TEST(FileGet, ListsPicturesUnderTheFolderAsSpelled) {
  FakeDirectoryLister lister;
  // The key must match the folder text letter for letter, with its double slash and "./", because
  // a tidied path would not be found in the map.
  lister.folders["/pics//holiday/./"] = {"a.jpg", "notes.txt", "x.jpg", "B.GIF"};
  EXPECT_EQ(slideshow::FileGet("/pics//holiday/./a.jpg", lister),
            (std::vector<std::string>{"/pics//holiday/./a.jpg", "/pics//holiday/./x.jpg", "/pics//holiday/./B.GIF"}));
  // The folder is everything up to and including the last slash, and it is listed just once.
  EXPECT_EQ(lister.asked, std::vector<std::string>{"/pics//holiday/./"});
}

TEST(FileGet, BareNameListsTheCurrentFolder) {
  FakeDirectoryLister lister;
  // A path without a slash has the empty text as its folder, and the results get no prefix either,
  // so they still compare equal to the bare name.
  lister.folders[""] = {"a.jpg", "b.png"};
  EXPECT_EQ(slideshow::FileGet("b.png", lister), (std::vector<std::string>{"a.jpg", "b.png"}));
}

TEST(FileGet, ColonIsPartOfTheName) {
  FakeDirectoryLister lister;
  // Only the slash parts folder from name; a split at the colon would ask for another folder.
  lister.folders["/pics/"] = {"a:b.jpg"};
  EXPECT_EQ(slideshow::FileGet("/pics/a:b.jpg", lister), std::vector<std::string>{"/pics/a:b.jpg"});
}

struct SearchCase {
  std::string name;
  std::string from;
  Direction direction;
  std::string to;
  std::string slide;
};

// Rows print as their name when a case fails.
void PrintTo(const SearchCase& row, std::ostream* os) { *os << row.name; }

class FileSearchStep : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FileSearchStep, MovesWithWrapAround) {
  const SearchCase& c = GetParam();
  FakeDirectoryLister lister = PicsFolder();
  // The caption starts out with a wrong count, so a step that failed to rewrite it would show.
  ViewerState s = At(c.from, " [9/9]");
  EXPECT_TRUE(slideshow::FileSearch(s, lister, c.direction));
  EXPECT_EQ(s.CurrentFile, c.to);
  // Positions count pictures only: c.txt is left out, so d.gif is 3 of 3, and a step on from it
  // wraps to 1.
  EXPECT_EQ(s.ComSlide, c.slide);
}

const SearchCase kSearches[] = {
    {"NextFromB", "/pics/b.PNG", Direction::Next, "/pics/d.gif", " [3/3]"},
    {"NextFromLastWraps", "/pics/d.gif", Direction::Next, "/pics/a.jpg", " [1/3]"},
    {"PreviousFromFirstWraps", "/pics/a.jpg", Direction::Previous, "/pics/d.gif", " [3/3]"},
    {"PreviousFromB", "/pics/b.PNG", Direction::Previous, "/pics/a.jpg", " [1/3]"},
    {"NextFromA", "/pics/a.jpg", Direction::Next, "/pics/b.PNG", " [2/3]"},
};

INSTANTIATE_TEST_SUITE_P(Table, FileSearchStep, ::testing::ValuesIn(kSearches),
                         [](const auto& info) { return info.param.name; });

TEST(FileSearch, SinglePictureStepsToItself) {
  FakeDirectoryLister lister;
  lister.folders["/one/"] = {"notes.txt", "only.png"};
  // With one picture both directions wrap onto it, and the step still counts as a success and sets
  // the caption.
  for (Direction d : {Direction::Next, Direction::Previous}) {
    ViewerState s = At("/one/only.png");
    EXPECT_TRUE(slideshow::FileSearch(s, lister, d));
    EXPECT_EQ(s.CurrentFile, "/one/only.png");
    EXPECT_EQ(s.ComSlide, " [1/1]");
  }
}

TEST(FileSearch, NotFoundChangesNothing) {
  FakeDirectoryLister lister = PicsFolder();
  lister.folders["/text/"] = {"c.txt"};
  for (const char* file : {"/pics/B.png",     // letter case differs from the entry
                           "/pics/c.txt",     // a refused load left a text file current
                           "/pics/gone.jpg",  // deleted meanwhile
                           "/text/c.txt",     // a folder without pictures
                           "/missing/a.jpg"}) {
    ViewerState s = At(file, " [2/9]");
    // The file must be found by its exact text before anything is written, so a failed search
    // leaves both path and caption as they were.
    EXPECT_FALSE(slideshow::FileSearch(s, lister, Direction::Next)) << file;
    EXPECT_EQ(s.CurrentFile, file);
    EXPECT_EQ(s.ComSlide, " [2/9]");
  }
}

TEST(FileSearch, PictureAddedBetweenStepsIsCounted) {
  FakeDirectoryLister lister = PicsFolder();
  ViewerState s = At("/pics/a.jpg");
  ASSERT_TRUE(slideshow::FileSearch(s, lister, Direction::Next));
  EXPECT_EQ(s.ComSlide, " [2/3]");
  // Added while b.PNG is current: the next step lands on d.gif, still third, but now of four.
  lister.folders["/pics/"].push_back("e.png");
  ASSERT_TRUE(slideshow::FileSearch(s, lister, Direction::Next));
  EXPECT_EQ(s.CurrentFile, "/pics/d.gif");
  EXPECT_EQ(s.ComSlide, " [3/4]");
  ASSERT_TRUE(slideshow::FileSearch(s, lister, Direction::Next));
  EXPECT_EQ(s.CurrentFile, "/pics/e.png");
  EXPECT_EQ(s.ComSlide, " [4/4]");
  EXPECT_EQ(lister.asked.size(), 3u);  // listed afresh at every step
}

TEST(StepFolder, NoPictureOrClipboardPictureDoesNothing) {
  for (const char* file : {"", "ClipBoard"}) {
    FakeDirectoryLister lister = PicsFolder();
    lister.folders[""] = {"ClipBoard.png", "ClipBoard"};
    ViewerState s = At(file, " [1/2]");
    EXPECT_FALSE(slideshow::StepFolder(s, lister, Direction::Next));
    EXPECT_FALSE(slideshow::StepFolder(s, lister, Direction::Previous));
    EXPECT_EQ(s.CurrentFile, file);
    EXPECT_EQ(s.ComSlide, " [1/2]");
    // This check is the telling one. "ClipBoard" has no picture extension, so a search would fail
    // as well and leave the state alone; the empty record shows that the folder was not even
    // listed.
    EXPECT_TRUE(lister.asked.empty());
  }
}

TEST(StepFolder, ThreePicturesCycleWithoutEnd) {
  FakeDirectoryLister lister = PicsFolder();
  ViewerState s = At("/pics/a.jpg");
  std::vector<std::string> slides;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(slideshow::StepFolder(s, lister, Direction::Next));
    slides.push_back(s.ComSlide);
  }
  // From the first of three, five steps give 2, 3, 1, 2, 3, passing the end once.
  EXPECT_EQ(slides, (std::vector<std::string>{" [2/3]", " [3/3]", " [1/3]", " [2/3]", " [3/3]"}));
}
