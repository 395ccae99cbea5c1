// SPDX-License-Identifier: GPL-3.0-or-later
#include "read_ahead.h"

#include <gtest/gtest.h>

#include "fake_directory_lister.h"

namespace morlinde::slideshow {
namespace {

// Checks which pictures ReadAheadPaths names for a list, a current picture and a Travel, and how
// AfterStep counts steps into that Travel. The rows run through one parameterised test that
// compares whole vectors, so the order of the paths counts as well as their presence. With a
// streak below 2 the rows expect the next picture and then the previous one; from 2 up they expect
// the two places further on in the direction of travel.
struct ReadAheadRow {
  const char* name;
  std::vector<std::string> list;
  std::string current;
  Travel travel;
  std::vector<std::string> expected;
};

void PrintTo(const ReadAheadRow& row, std::ostream* os) { *os << row.name; }

class ReadAheadTest : public ::testing::TestWithParam<ReadAheadRow> {};

TEST_P(ReadAheadTest, PicksTheNeighboursTheStepsWouldReach) {
  const ReadAheadRow& row = GetParam();
  EXPECT_EQ(ReadAheadPaths(row.list, row.current, row.travel), row.expected);
}

const std::vector<std::string> kFive{"/f/a.jpg", "/f/b.jpg", "/f/c.jpg", "/f/d.jpg", "/f/e.jpg"};
constexpr Travel kRest{Direction::Next, 0};

// From d.jpg with a streak of 2, the two places on are e.jpg and, past the end, a.jpg. With two
// pictures and a streak of 4, the second place on is the current picture again, so it is left out.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadAheadTest,
    ::testing::ValuesIn(std::vector<ReadAheadRow>{
        {"AtRestNextThenPrevious", kFive, "/f/c.jpg", kRest, {"/f/d.jpg", "/f/b.jpg"}},
        {"OneStepIsNoTrend", kFive, "/f/c.jpg", {Direction::Previous, 1}, {"/f/d.jpg", "/f/b.jpg"}},
        {"WrapsAtTheEnd", kFive, "/f/e.jpg", kRest, {"/f/a.jpg", "/f/d.jpg"}},
        {"WrapsAtTheStart", kFive, "/f/a.jpg", kRest, {"/f/b.jpg", "/f/e.jpg"}},
        {"KeepsGoingForward", kFive, "/f/d.jpg", {Direction::Next, 2}, {"/f/e.jpg", "/f/a.jpg"}},
        {"KeepsGoingBack", kFive, "/f/b.jpg", {Direction::Previous, 3}, {"/f/a.jpg", "/f/e.jpg"}},
        {"TwoPicturesOneNeighbour", {"/f/a.jpg", "/f/b.jpg"}, "/f/a.jpg", kRest, {"/f/b.jpg"}},
        {"TwoPicturesForward", {"/f/a.jpg", "/f/b.jpg"}, "/f/b.jpg", {Direction::Next, 4}, {"/f/a.jpg"}},
        {"OnlyPictureNothing", {"/f/a.jpg"}, "/f/a.jpg", kRest, {}},
        {"CurrentNotListed", kFive, "/f/C.jpg", kRest, {}},
        {"EmptyFolder", {}, "/f/a.jpg", kRest, {}},
    }),
    [](const ::testing::TestParamInfo<ReadAheadRow>& info) { return std::string(info.param.name); });

TEST(ReadAheadTravel, CountsStepsInARowAndRestartsOnATurn) {
  Travel travel;
  travel = AfterStep(travel, Direction::Next);
  EXPECT_EQ(travel.streak, 1);
  travel = AfterStep(travel, Direction::Next);
  EXPECT_EQ(travel.streak, 2);
  // The turn itself counts as the first step the other way, so the streak drops from 2 to 1, not
  // to 0.
  travel = AfterStep(travel, Direction::Previous);
  EXPECT_EQ(travel.direction, Direction::Previous);
  EXPECT_EQ(travel.streak, 1);
  // A rest (streak 0) in the same direction starts afresh too.
  EXPECT_EQ(AfterStep(Travel{Direction::Previous, 0}, Direction::Previous).streak, 1);
}

}  // namespace
}  // namespace morlinde::slideshow
