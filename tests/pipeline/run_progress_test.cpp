// SPDX-License-Identifier: GPL-3.0-or-later
// A display run told row by row: the same bytes as an untold run, reports
// that only rise and end at the total, and a stop that ends the run early.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "display_run.h"
#include "fast_options.h"
#include "methods.h"
#include "pixel_test_support.h"

namespace morlinde::testing {
namespace {

using pipeline::RunProgress;

struct RunRow {
  const char* name;
  int hokan, ave, aveNum, edge;  // rows of the method tables
  int ratio;
  int width, height;  // the image area
  int threads;        // 0: the literal reference stages
};
using morlinde::testing::PrintTo;

const RunRow kRuns[] = {
    {"NearestCopyOneThread", 0, 0, 0, 0, 100, 61, 47, 1},
    {"BicubicSmoothTwiceTwoThreads", 3, 1, 2, 1, 187, 90, 131, 2},
    {"SplineGaussianFiveSharpenedTwoThreads", 7, 4, 5, 3, 333, 77, 203, 2},
    {"LanczosOnTallAreaTwoThreads", 5, 2, 1, 2, 37, 40, 400, 2},
    {"OneRowAreaTwoThreads", 3, 1, 1, 1, 100, 50, 1, 2},
    {"ReferenceStages", 3, 2, 3, 2, 150, 45, 60, 0},
};

ViewerState StateFor(const RunRow& row) {
  ViewerState s = PlainState();
  std::mt19937 rng(static_cast<unsigned>(row.width * 131 + row.height));
  s.bmp0 = MakeRaster(53, 41, [&](int, int) {
    return Rgb{static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), static_cast<int>(rng() % 256)};
  });
  s.Hokan = pipeline::kHokanTable[row.hokan].name;
  s.Ave = pipeline::kAveTable[row.ave].name;
  s.AveNum = row.aveNum;
  s.Edge = pipeline::kEdgeTable[row.edge].name;
  s.CoefE = 1.5;
  s.ratio = row.ratio;
  s.dX = -2;
  s.dY = 3;
  s.xsizeI = row.width;
  s.ysizeI = row.height;
  return s;
}

// Selects the path a row names for the life of one test.
class PathChoice {
 public:
  explicit PathChoice(const RunRow& row) {
    pipeline::SetForceReference(row.threads == 0);
    if (row.threads > 0) pipeline::SetFastThreads(row.threads);
  }
  ~PathChoice() {
    pipeline::SetForceReference(false);
    pipeline::SetFastThreads(0);
  }
};

struct Told {
  std::int64_t done, total;
};

class RunProgressTest : public ::testing::TestWithParam<RunRow> {};

TEST_P(RunProgressTest, AToldRunGivesTheUntoldBytesAndReportsRiseToTheTotal) {
  const RunRow& row = GetParam();
  const ViewerState s = StateFor(row);
  const PathChoice path(row);
  Raster24 A, B;
  pipeline::RenderDisplay(s, A, B);

  std::vector<Told> told;
  RunProgress progress([&](std::int64_t done, std::int64_t total) {
    told.push_back({done, total});
    return true;
  });
  Raster24 toldA, toldB;
  ASSERT_TRUE(pipeline::RenderDisplay(s, toldA, toldB, progress));
  EXPECT_TRUE(RasterEquals(toldB, B));
  EXPECT_TRUE(RasterEquals(toldA, A));

  const std::int64_t total = static_cast<std::int64_t>(2 + row.aveNum) * row.height;
  ASSERT_FALSE(told.empty());
  for (std::size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].total, total) << "report " << i;
    EXPECT_LE(told[i].done, total) << "report " << i;
    if (i > 0) {
      EXPECT_GE(told[i].done, told[i - 1].done) << "report " << i;
    }
  }
  EXPECT_EQ(told.back().done, total);
}

// Stops in the resampling, in a smoothing pass and in the sharpening: the
// first report at or past the mark says stop, the run gives up, and no
// report follows that one.
TEST_P(RunProgressTest, AStopEndsTheRunAndNothingIsToldAfterIt) {
  const RunRow& row = GetParam();
  const ViewerState s = StateFor(row);
  const PathChoice path(row);
  for (const double at : {0.0, 0.4, 0.9}) {
    std::vector<Told> told;
    std::size_t stoppedAt = 0;
    RunProgress progress([&](std::int64_t done, std::int64_t total) {
      told.push_back({done, total});
      if (stoppedAt == 0 && done >= at * static_cast<double>(total)) stoppedAt = told.size();
      return stoppedAt == 0;
    });
    Raster24 A, B;
    EXPECT_FALSE(pipeline::RenderDisplay(s, A, B, progress)) << "stop at " << at;
    EXPECT_TRUE(progress.Stopped());
    EXPECT_EQ(told.size(), stoppedAt) << "stop at " << at;
  }
}

// A long run stops soon after it is told to, not at its end.
TEST(RunProgressStop, ATallRunStopsWellBeforeItsEnd) {
  RunRow row = kRuns[1];
  row.height = 2000;
  const ViewerState s = StateFor(row);
  const PathChoice path(row);
  RunProgress progress([&](std::int64_t done, std::int64_t total) { return done < total / 4; });
  Raster24 A, B;
  EXPECT_FALSE(pipeline::RenderDisplay(s, A, B, progress));
  // The rows both bands actually computed, not only those told.
  EXPECT_LT(progress.Done(), progress.Total() / 2);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunProgressTest, ::testing::ValuesIn(kRuns), RowName<RunRow>);

}  // namespace
}  // namespace morlinde::testing
