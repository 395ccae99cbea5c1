// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "zoom_at_point.h"

using namespace morlinde;

namespace {

constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

struct AnchorCase {
  std::string name;
  int pixel, offset, oldRatio, newRatio;
  int expected;
};
void PrintTo(const AnchorCase& row, std::ostream* os) { *os << row.name; }

class OffsetKeepingPoint : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(OffsetKeepingPoint, MovesTheOffsetByTheShiftOfThePoint) {
  const AnchorCase& c = GetParam();
  EXPECT_EQ(geometry::OffsetKeepingPoint(c.pixel, c.offset, c.oldRatio, c.newRatio), c.expected);
}

// Source point shown at pixel p: p * 100 / ratio - offset.
const AnchorCase kAnchors[] = {
    // 0 * 100 / r is 0 at every ratio.
    {"CornerPixelKeepsTheOffset", 0, 5, 100, 101, 5},
    // 101 shows 101 at 100 %; at 101 % it shows 100 - d, so d = -1.
    {"FineStepUp", 101, 0, 100, 101, -1},
    // 99 shows 99 at 100 %; at 99 % it shows 100 - d, so d = 1.
    {"FineStepDown", 99, 0, 100, 99, 1},
    // 300 shows 150 + 10 = 160; at 201 % it shows 149.25... - d: d = -11
    // gives 160.25, d = -10 gives 159.25.
    {"RoundsToTheNearerOffset", 300, -10, 200, 201, -11},
    {"NoStepAtTheLimitKeepsTheOffset", 777, 3, 10000, 10000, 3},
    // 1 shows 1 at 100 % and 0.5 - d at 200 %: d = 0 and d = -1 are both
    // half a pixel away.
    {"TieTakesTheLargerOffset", 1, 0, 100, 200, 0},
    {"NegativeOffsetsStayExact", 50, -400, 50, 51, -402},
    {"SaturatesAtTheBottom", 15000, kMin + 10, 1, 2, kMin},
    {"SaturatesAtTheTop", 15000, kMax - 10, 2, 1, kMax},
};

INSTANTIATE_TEST_SUITE_P(Rows, OffsetKeepingPoint, ::testing::ValuesIn(kAnchors),
                         [](const auto& info) { return info.param.name; });

// Over fine steps across the bands, no neighbouring offset would keep the
// point closer than the one chosen.
TEST(OffsetKeepingPointGrid, NoNeighbourKeepsThePointCloser) {
  const auto shown = [](int pixel, double offset, int ratio) { return pixel * 100.0 / ratio - offset; };
  for (int ratio : {1, 2, 9, 10, 11, 99, 100, 101, 187, 199, 1000, 4999, 9999, 10000}) {
    for (int next : {ratio - 1, ratio + 1}) {
      if (next < 1 || next > 10000) continue;
      for (int pixel : {0, 1, 7, 150, 999, 1719}) {
        for (int offset : {-300, 0, 41}) {
          const double before = shown(pixel, offset, ratio);
          const int d = geometry::OffsetKeepingPoint(pixel, offset, ratio, next);
          const double miss = std::abs(shown(pixel, d, next) - before);
          EXPECT_LE(miss, 0.5) << ratio << "->" << next << " at " << pixel << " from " << offset;
          EXPECT_LE(miss, std::abs(shown(pixel, d - 1.0, next) - before));
          EXPECT_LE(miss, std::abs(shown(pixel, d + 1.0, next) - before));
        }
      }
    }
  }
}

TEST(KeepPointAcrossZoom, MovesEachOffsetByItsOwnAxis) {
  ViewerState s;
  s.ratio = 101;
  s.dX = 0;
  s.dY = 7;
  geometry::KeepPointAcrossZoom(s, 101, 0, 100);
  EXPECT_EQ(s.dX, -1);
  EXPECT_EQ(s.dY, 7);
  EXPECT_EQ(s.ratio, 101);
}

}  // namespace
