// SPDX-License-Identifier: GPL-3.0-or-later
#include "stepper.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fake_directory_lister.h"

namespace morlinde::slideshow {

// Checks how Stepper moves a ViewerState from one picture of a folder to another, and how
// StepInList finds the place in a plain list. The folder tests script a lister, step, and compare
// the returned StepResult, the fields written into the state and the Travel kept between steps. A
// Stepper carries that Travel from call to call, so the order of steps inside a test decides the
// expected read-ahead. The last test uses a lister that hands out one shared listing, to show when
// the picked pictures are kept.
void PrintTo(const StepResult& step, std::ostream* os) {
  *os << step.path << SlidePosition(step) << " ahead {";
  // A result for b.PNG at 2 of 3 prints as "/f/b.PNG [2/3] ahead { /f/d.gif /f/a.jpg }"; the space
  // before the bracket comes from SlidePosition.
  for (const std::string& path : step.readAhead) *os << " " << path;
  *os << " }";
}

namespace {

fakes::FakeDirectoryLister Folders() {
  fakes::FakeDirectoryLister lister;
  // Three of these four entries are pictures, so positions in /f/ run to 3, not 4. The keys end in
  // a slash because the fake looks up the folder text exactly; a folder without a key, such as
  // /empty/, lists as nothing.
  lister.folders["/f/"] = {"a.jpg", "b.PNG", "c.txt", "d.gif"};
  lister.folders["/one/"] = {"notes.txt", "only.png"};
  lister.folders["/text/"] = {"c.txt"};
  lister.folders["/five/"] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
  return lister;
}

ViewerState At(const std::string& file) {
  ViewerState s;
  s.CurrentFile = file;
  // No folder here holds nine pictures, so a position that still reads [7/9] after a step shows
  // that nothing has written it.
  s.ComSlide = " [7/9]";
  return s;
}

struct StepRow {
  const char* name;
  std::string from;
  Direction direction;
  // Holds nullopt where the step cannot move; the test then expects the file, the position and the
  // streak to be unchanged.
  std::optional<StepResult> expected;
  // How often the folder is read: once for every step that looks at it.
  std::size_t listings;
};

void PrintTo(const StepRow& row, std::ostream* os) { *os << row.name; }

class StepperTable : public ::testing::TestWithParam<StepRow> {};

TEST_P(StepperTable, OneStepListsOnceAndGivesAllItNeeds) {
  const StepRow& row = GetParam();
  fakes::FakeDirectoryLister lister = Folders();
  ViewerState s = At(row.from);
  Stepper stepper;
  const std::optional<StepResult> step = stepper.Step(s, lister, row.direction);
  EXPECT_EQ(step, row.expected);
  // The fake adds one entry to asked for each List call, so a step that listed the folder again
  // for its read-ahead would make this 2.
  EXPECT_EQ(lister.asked.size(), row.listings);
  if (row.expected) {
    EXPECT_EQ(s.CurrentFile, row.expected->path);
    EXPECT_EQ(s.ComSlide, SlidePosition(*row.expected));
    EXPECT_EQ(stepper.Travelling().direction, row.direction);
    EXPECT_EQ(stepper.Travelling().streak, 1);
  } else {
    EXPECT_EQ(s.CurrentFile, row.from) << "nothing moves";
    EXPECT_EQ(s.ComSlide, " [7/9]");
    EXPECT_EQ(stepper.Travelling().streak, 0);
  }
}

// From b.PNG the next picture is d.gif, since c.txt is passed over; around d.gif lie a.jpg, by
// wrapping, and b.PNG. The Previous rows still expect the next picture first, because a streak of
// 1 sets no trend. The last two rows expect no listing, so Step must turn them down before it asks
// the lister.
INSTANTIATE_TEST_SUITE_P(
    Rows, StepperTable,
    ::testing::ValuesIn(std::vector<StepRow>{
        {"NextSkipsOtherFiles", "/f/b.PNG", Direction::Next, StepResult{"/f/d.gif", 3, 3, {"/f/a.jpg", "/f/b.PNG"}}, 1},
        {"NextFromTheFirst", "/f/a.jpg", Direction::Next, StepResult{"/f/b.PNG", 2, 3, {"/f/d.gif", "/f/a.jpg"}}, 1},
        {"NextFromTheLastWraps", "/f/d.gif", Direction::Next, StepResult{"/f/a.jpg", 1, 3, {"/f/b.PNG", "/f/d.gif"}},
         1},
        {"PreviousFromTheLast", "/f/d.gif", Direction::Previous, StepResult{"/f/b.PNG", 2, 3, {"/f/d.gif", "/f/a.jpg"}},
         1},
        {"PreviousFromTheFirstWraps", "/f/a.jpg", Direction::Previous,
         StepResult{"/f/d.gif", 3, 3, {"/f/a.jpg", "/f/b.PNG"}}, 1},
        {"SinglePictureStepsToItself", "/one/only.png", Direction::Previous, StepResult{"/one/only.png", 1, 1, {}}, 1},
        {"CurrentFileGone", "/f/gone.jpg", Direction::Next, std::nullopt, 1},
        {"LetterCaseDiffersFromTheEntry", "/f/B.png", Direction::Next, std::nullopt, 1},
        {"CurrentIsNoPicture", "/f/c.txt", Direction::Next, std::nullopt, 1},
        {"FolderWithoutPictures", "/text/c.txt", Direction::Previous, std::nullopt, 1},
        {"EmptyFolder", "/empty/a.jpg", Direction::Next, std::nullopt, 1},
        {"NoPicture", "", Direction::Next, std::nullopt, 0},
        {"ClipboardPicture", kClipBoardMarker, Direction::Next, std::nullopt, 0},
    }),
    [](const ::testing::TestParamInfo<StepRow>& info) { return std::string(info.param.name); });

TEST(Stepper, PictureAddedSinceTheLastStepIsSeen) {
  fakes::FakeDirectoryLister lister = Folders();
  ViewerState s = At("/f/a.jpg");
  Stepper stepper;
  ASSERT_TRUE(stepper.Step(s, lister, Direction::Next));
  EXPECT_EQ(s.ComSlide, " [2/3]");
  lister.folders["/f/"].push_back("e.png");
  const std::optional<StepResult> step = stepper.Step(s, lister, Direction::Next);
  ASSERT_TRUE(step);
  // The second step in a row raises the streak to 2, so the read-ahead from d.gif is the new e.png
  // and then a.jpg by wrapping, not the neighbour b.PNG.
  EXPECT_EQ(*step, (StepResult{"/f/d.gif", 3, 4, {"/f/e.png", "/f/a.jpg"}}));
  EXPECT_EQ(s.ComSlide, " [3/4]");
}

TEST(Stepper, CurrentFileRemovedSinceTheLastStepStaysPut) {
  fakes::FakeDirectoryLister lister = Folders();
  ViewerState s = At("/f/a.jpg");
  Stepper stepper;
  ASSERT_TRUE(stepper.Step(s, lister, Direction::Next));
  lister.folders["/f/"] = {"a.jpg", "c.txt", "d.gif"};
  // A refused step changes nothing, so the second direction starts from the same state as the
  // first. The position stays at [2/3] although the folder now holds two pictures.
  for (const Direction direction : {Direction::Next, Direction::Previous}) {
    EXPECT_FALSE(stepper.Step(s, lister, direction));
    EXPECT_EQ(s.CurrentFile, "/f/b.PNG");
    EXPECT_EQ(s.ComSlide, " [2/3]");
  }
}

// Two steps one way say where the user is going: the read-ahead then looks
// two ahead.  A picture reached by anything but a step starts afresh.
TEST(Stepper, TravelGoesOnOnlyFromWhereTheLastStepLanded) {
  fakes::FakeDirectoryLister lister = Folders();
  ViewerState s = At("/five/a.jpg");
  Stepper stepper;
  EXPECT_EQ(stepper.Step(s, lister, Direction::Next)->readAhead,
            (std::vector<std::string>{"/five/c.jpg", "/five/a.jpg"}));
  EXPECT_EQ(stepper.Step(s, lister, Direction::Next)->readAhead,
            (std::vector<std::string>{"/five/d.jpg", "/five/e.jpg"}));
  EXPECT_EQ(stepper.Travelling().streak, 2);
  EXPECT_EQ(stepper.Step(s, lister, Direction::Previous)->readAhead,
            (std::vector<std::string>{"/five/c.jpg", "/five/a.jpg"}))
      << "a turn is one step the other way";
  EXPECT_EQ(stepper.Step(s, lister, Direction::Previous)->readAhead,
            (std::vector<std::string>{"/five/e.jpg", "/five/d.jpg"}));

  // Carried on as a third step back, the move to b.jpg would give a.jpg and e.jpg ahead; with the
  // streak back at 1 it gives the neighbours c.jpg and a.jpg.
  s.CurrentFile = "/five/c.jpg";  // opened by other means
  EXPECT_EQ(stepper.Step(s, lister, Direction::Previous)->readAhead,
            (std::vector<std::string>{"/five/c.jpg", "/five/a.jpg"}));
  EXPECT_EQ(stepper.Travelling().streak, 1);
}

TEST(Stepper, StepThatCannotMoveLeavesTheTravelAsItWas) {
  fakes::FakeDirectoryLister lister = Folders();
  ViewerState s = At("/five/a.jpg");
  Stepper stepper;
  ASSERT_TRUE(stepper.Step(s, lister, Direction::Next));
  ASSERT_TRUE(stepper.Step(s, lister, Direction::Next));
  lister.folders["/five/"] = {};
  EXPECT_FALSE(stepper.Step(s, lister, Direction::Next));
  EXPECT_EQ(stepper.Travelling().streak, 2);
  lister.folders["/five/"] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
  // This third step forward goes from c.jpg to d.jpg, so the two places on are e.jpg and a.jpg.
  // Had the refused step reset the streak, the answer would be e.jpg and c.jpg.
  EXPECT_EQ(stepper.Step(s, lister, Direction::Next)->readAhead,
            (std::vector<std::string>{"/five/e.jpg", "/five/a.jpg"}));
}

struct ListRow {
  const char* name;
  std::vector<std::string> list;
  std::string current;
  Direction direction;
  std::optional<StepResult> expected;
};

void PrintTo(const ListRow& row, std::ostream* os) { *os << row.name; }

class StepInListTable : public ::testing::TestWithParam<ListRow> {};

TEST_P(StepInListTable, MovesOnePlaceWrappingAtBothEnds) {
  const ListRow& row = GetParam();
  // StepInList is given neither a lister nor a Travel, so the rows that move expect an empty
  // readAhead.
  EXPECT_EQ(StepInList(row.list, row.current, row.direction), row.expected);
}

const std::vector<std::string> kThree{"x/a.png", "x/b.png", "x/c.png"};

// With x/a.png at places 1 and 3, Previous from place 1 wraps to place 3; counted from place 3 it
// would give x/b.png at place 2.
INSTANTIATE_TEST_SUITE_P(Rows, StepInListTable,
                         ::testing::ValuesIn(std::vector<ListRow>{
                             {"Next", kThree, "x/a.png", Direction::Next, StepResult{"x/b.png", 2, 3, {}}},
                             {"NextWraps", kThree, "x/c.png", Direction::Next, StepResult{"x/a.png", 1, 3, {}}},
                             {"Previous", kThree, "x/c.png", Direction::Previous, StepResult{"x/b.png", 2, 3, {}}},
                             {"PreviousWraps", kThree, "x/a.png", Direction::Previous, StepResult{"x/c.png", 3, 3, {}}},
                             // A list holds a name once; were it there twice, the first place counts.
                             {"FirstPlaceOfTheName",
                              {"x/a.png", "x/b.png", "x/a.png"},
                              "x/a.png",
                              Direction::Previous,
                              StepResult{"x/a.png", 3, 3, {}}},
                             {"NotListed", kThree, "x/d.png", Direction::Next, std::nullopt},
                             {"EmptyList", {}, "x/a.png", Direction::Next, std::nullopt},
                         }),
                         [](const ::testing::TestParamInfo<ListRow>& info) { return std::string(info.param.name); });

// Gives the same shared listing for every folder until it is replaced, as
// a lister does for a folder that has not changed.
class SharedLister final : public DirectoryLister {
 public:
  Names names = Listing({"a.jpg", "notes.txt", "b.PNG"});
  int calls = 0;

  // Each call makes a new shared object, so two listings differ as pointers even when their names
  // are equal.
  static Names Listing(std::vector<std::string> list) {
    return std::make_shared<const std::vector<std::string>>(std::move(list));
  }
  // Goes through ListShared, so both ways of asking are counted in calls.
  std::vector<std::string> List(const std::string& folder) override { return *ListShared(folder); }
  Names ListShared(const std::string&) override {
    ++calls;
    return names;
  }
};

TEST(StepperPictures, KeptWhileTheListingIsTheSamePickedAnewFromANewOne) {
  SharedLister lister;
  Stepper stepper;
  const std::vector<std::string>& pictures = stepper.Pictures("/f/a.jpg", lister);
  EXPECT_EQ(pictures, (std::vector<std::string>{"/f/a.jpg", "/f/b.PNG"}));
  // Only compared, never dereferenced: the same address later on shows that the picked paths were
  // kept and not built again.
  const std::string* kept = pictures.data();

  // A step and the read-ahead's question both look at the folder, and use
  // what was picked from the same listing.
  ViewerState s = At("/f/a.jpg");
  const std::optional<StepResult> step = stepper.Step(s, lister, Direction::Next);
  ASSERT_TRUE(step);
  EXPECT_EQ(step->path, "/f/b.PNG");
  EXPECT_EQ(step->readAhead, (std::vector<std::string>{"/f/a.jpg"}));
  EXPECT_EQ(stepper.Pictures(s.CurrentFile, lister).data(), kept);
  // Pictures, Step and Pictures again ask the lister once each. The kept paths save the picking,
  // not the question whether the listing is still the same.
  EXPECT_EQ(lister.calls, 3);

  lister.names = SharedLister::Listing({"a.jpg", "b.PNG", "c.gif"});
  EXPECT_EQ(stepper.Pictures(s.CurrentFile, lister), (std::vector<std::string>{"/f/a.jpg", "/f/b.PNG", "/f/c.gif"}));
  // The same listing given for another folder names that folder's files.
  EXPECT_EQ(stepper.Pictures("/g/a.jpg", lister).back(), "/g/c.gif");
}

}  // namespace
}  // namespace morlinde::slideshow
