// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "pixel_test_support.h"
#include "sharpen.h"

namespace morlinde::pipeline {
namespace {

using morlinde::testing::Grey;
using morlinde::testing::MakeRaster;
using morlinde::testing::PixelAt;
using morlinde::testing::PlainState;
using morlinde::testing::PrintTo;
using morlinde::testing::RasterEquals;
using morlinde::testing::Rgb;
using morlinde::testing::RowName;

constexpr const char* kNone = "エッジ強調なし";
constexpr const char* kAll3 = "全方向(3x3)";
constexpr const char* kAll5 = "全方向(5x5)";
constexpr const char* kAllS5 = "全方向S(5x5)";

// The strength after `count` presses of a button that adds `step` to 1.0.
double Pressed(double step, int count) {
  double c = 1.0;
  for (int i = 0; i < count; ++i) c += step;
  return c;
}

// Ten presses of the small strength-down button: about 1.4e-16.
double TenStepsDownFromOne() { return Pressed(-0.1, 10); }

// The sharpening stage over an image area of width x height that shows a
// W x H picture at 100 %.
ViewerState EdgeState(std::string edge, double c, int W, int H) {
  ViewerState s = PlainState();
  s.Edge = std::move(edge);
  s.CoefE = c;
  s.bmp0.SetSize(W, H);
  return s;
}

Raster24 Sharpen(const ViewerState& s, const Raster24& A) {
  Raster24 B(A.Width(), A.Height());
  ImgEdge(s, A, B, s.bmp0.Width(), s.bmp0.Height(), A.Width(), A.Height());
  return B;
}

// ---------------------------------------------------------------------------
// One pixel in a uniform field.

struct SpotRow {
  const char* name;
  const char* edge;
  double c;
  int field;
  int spot;
  int expected;
};

class Spot : public ::testing::TestWithParam<SpotRow> {};

TEST_P(Spot, CentreOfField) {
  const SpotRow& row = GetParam();
  const ViewerState s = EdgeState(row.edge, row.c, 7, 7);
  const Raster24 A = MakeRaster(7, 7, [&](int x, int y) { return Grey(x == 3 && y == 3 ? row.spot : row.field); });
  EXPECT_EQ(PixelAt(Sharpen(s, A), 3, 3), Grey(row.expected)) << "pixel (3, 3)";
}

INSTANTIATE_TEST_SUITE_P(Examples, Spot,
                         ::testing::Values(
                             // The nine weighted ones add up to 0.9999999999999998.
                             SpotRow{"UniformOneBecomesZero", kAll3, 1.0, 1, 1, 0},
                             SpotRow{"UniformFiveKeeps", kAll3, 1.0, 5, 5, 5},
                             // 120 + (20 * 120 - 2000) / 21 = 139.05.
                             SpotRow{"WeightedRaisesSpot", kAllS5, 1.0, 100, 120, 139},
                             SpotRow{"WeightedClampsAt255", kAllS5, 20.0, 100, 120, 255},
                             // 120 + (24 * 120 - 2400) / 25 = 139.2.
                             SpotRow{"All5RaisesSpot", kAll5, 1.0, 100, 120, 139},
                             // A negative strength blurs: 120 - (8 * 120 - 800) / 9 = 102.2.
                             SpotRow{"NegativeBlurs", kAll3, -1.0, 100, 120, 102},
                             // Exactly 0.0 switches the kernel off ...
                             SpotRow{"ZeroStrengthCopies", kAll3, 0.0, 255, 10, 10},
                             // ... but the 1.4e-16 left by ten small steps down does not: the
                             // centre weight rounds up to 1 + 2^-52 and the neighbours pull the
                             // sum to 9.99999999999997.
                             SpotRow{"NearZeroStrengthStillSharpens", kAll3, TenStepsDownFromOne(), 255, 10, 9},
                             // The weights are formed as (c * m) / d + 1 and c / -d or (c * k) / 21;
                             // these strengths, reached by the buttons, tell that grouping from
                             // c * (m / d), -(c / d) or c * (k / 21).
                             // c = -1.8000000000000005: 10 - 1.8 * 40 / 9 is 2 in real numbers,
                             // 1.9999999999999991 in doubles; c * (8/9) would give 2.
                             SpotRow{"All3CentreGrouping", kAll3, Pressed(-0.1, 28), 5, 10, 1},
                             // Uniform 5 keeps 5; neighbours as -(c / 9) would give 4.
                             SpotRow{"All3NeighbourGrouping", kAll3, Pressed(-0.1, 28), 5, 5, 5},
                             // c = 2.8000000000000016: uniform 85 keeps 85; c * (24/25) gives 84.
                             SpotRow{"All5CentreGrouping", kAll5, Pressed(0.1, 18), 85, 85, 85},
                             // c = 0.30000000000000016: 45 in 170 comes to 9; c / 25 negated gives 8.
                             SpotRow{"All5NeighbourGrouping", kAll5, Pressed(-0.1, 7), 170, 45, 9},
                             // At the lower limit -3.0 a uniform 15 becomes 14; c * (20/21) gives 15.
                             SpotRow{"AllS5CentreGrouping", kAllS5, -3.0, 15, 15, 14},
                             // c = -1.6000000000000003: uniform 5 keeps 5; (c * k) * (1/21) gives 4.
                             SpotRow{"AllS5NeighbourGrouping", kAllS5, Pressed(-0.1, 26), 5, 5, 5}),
                         RowName<SpotRow>);

TEST(Spot, TenStepsDownIsNotZero) {
  const double c = TenStepsDownFromOne();
  EXPECT_NE(c, 0.0);
  EXPECT_NEAR(c, 1.4e-16, 0.1e-16);
}

// ---------------------------------------------------------------------------
// A vertical step from 50 to 200.

struct StepRow {
  const char* name;
  double c;
  int dark;    // the dark pixel next to the step
  int bright;  // the bright pixel next to the step
};

class Step : public ::testing::TestWithParam<StepRow> {};

TEST_P(Step, PixelsBesideTheStep) {
  const StepRow& row = GetParam();
  const ViewerState s = EdgeState(kAll3, row.c, 6, 3);
  const Raster24 B = Sharpen(s, MakeRaster(6, 3, [](int x, int) { return Grey(x < 3 ? 50 : 200); }));
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(PixelAt(B, 2, y), Grey(row.dark)) << "row " << y;
    EXPECT_EQ(PixelAt(B, 3, y), Grey(row.bright)) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Strengths, Step,
                         ::testing::Values(
                             // 50 - 450/9 is exactly 0; 200 + 450/9 = 250.
                             StepRow{"Sharpen", 1.0, 0, 250},
                             // Blurred: 50 + 450/9 = 100, 200 - 450/9 = 150.  The
                             // 100 is the sum of separately rounded products;
                             // fused multiply-adds give 99.99999999999999, so this
                             // row fails as soon as floating-point contraction
                             // creeps back into the build.
                             StepRow{"BlurSumsUnfused", -1.0, 100, 150},
                             // Beyond the byte range the sum is clamped, not wrapped.
                             StepRow{"Clamped", 3.0, 0, 255}),
                         RowName<StepRow>);

// ---------------------------------------------------------------------------
// Plain copies.

struct CopyRow {
  const char* name;
  const char* edge;
  double c;
};

class CopyCase : public ::testing::TestWithParam<CopyRow> {};

TEST_P(CopyCase, CopiesPictureGreysOutsideLeavesInput) {
  // A 4 x 3 picture shown from column 1 on (dX = 1) in an area of 6 x 4.
  const CopyRow& row = GetParam();
  ViewerState s = EdgeState(row.edge, row.c, 4, 3);
  s.dX = 1;
  const auto pattern = [](int x, int y) { return Rgb{x * 40 + 3, 250 - y * 60, x * y}; };
  const Raster24 A = MakeRaster(6, 4, pattern);
  const Raster24 B = Sharpen(s, A);
  EXPECT_TRUE(
      RasterEquals(B, 6, 4, [&](int x, int y) { return x >= 1 && x < 5 && y < 3 ? pattern(x, y) : Grey(128); }));
  EXPECT_TRUE(RasterEquals(A, 6, 4, pattern)) << "the input raster changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyCase,
                         ::testing::Values(CopyRow{"NoneName", kNone, 1.0},            //
                                           CopyRow{"ZeroStrengthAll3", kAll3, 0.0},    //
                                           CopyRow{"ZeroStrengthAllS5", kAllS5, 0.0},  //
                                           CopyRow{"UnknownName", "all3", 1.0}),       //
                         RowName<CopyRow>);

// ---------------------------------------------------------------------------
// Blocks at the edges of the area and beside the grey outside.

TEST(SharpenEdges, EdgeRowsAndColumnsRepeat) {
  // Red is 100 in the first and last column, green in the first and last
  // row.  At the edge the repeated column gives 100 * (1 + 8/9) - 5 * 100/9
  // = 133.3; one further in, 0 - 3 * 100/9 is clamped to 0.  Blue 50 keeps.
  const ViewerState s = EdgeState(kAll3, 1.0, 5, 5);
  const auto edge = [](int i) { return i == 0 || i == 4 ? 100 : 0; };
  const Raster24 B = Sharpen(s, MakeRaster(5, 5, [&](int x, int y) { return Rgb{edge(x), edge(y), 50}; }));
  const int sharpened[5] = {133, 0, 0, 0, 133};
  EXPECT_TRUE(RasterEquals(B, 5, 5, [&](int x, int y) { return Rgb{sharpened[x], sharpened[y], 50}; }));
}

TEST(SharpenEdges, PictureBesideGreyOutsideArea) {
  // A 4 x 3 picture of 70 in an area of 6 x 3: column 3 has the grey 128 of
  // column 4 among its neighbours: 70 + (8 * 70 - 5 * 70 - 3 * 128) / 9 =
  // 50.67.
  const ViewerState s = EdgeState(kAll3, 1.0, 4, 3);
  const Raster24 B = Sharpen(s, MakeRaster(6, 3, [](int x, int) { return Grey(x < 4 ? 70 : 128); }));
  const int expected[6] = {70, 70, 70, 50, 128, 128};
  EXPECT_TRUE(RasterEquals(B, 6, 3, [&](int x, int) { return Grey(expected[x]); }));
}

// ---------------------------------------------------------------------------
// Weights.

TEST(CalcW2, KernelsSumToOne) {
  // The weights of every kernel add up to 1 for any strength (to within the
  // rounding of the divisions).
  const struct {
    Sharpening method;
    int size;
  } kernels[] = {{Sharpening::AllDirections3, 3}, {Sharpening::AllDirections5, 5}, {Sharpening::AllDirectionsS5, 5}};
  for (const auto& k : kernels) {
    for (double c : {-3.0, -1.0, 0.5, 1.0, 7.0, 20.0}) {
      double sum = 0.0;
      for (int I = 0; I < k.size; ++I)
        for (int J = 0; J < k.size; ++J) sum += CalcW2(c, k.method, k.size, J, I);
      EXPECT_NEAR(sum, 1.0, 1e-13) << "method " << static_cast<int>(k.method) << " c " << c;
    }
  }
  EXPECT_EQ(CalcW2(1.0, Sharpening::AllDirectionsS5, 5, 0, 0), -1.0 / 21.0);
  EXPECT_EQ(CalcW2(1.0, Sharpening::AllDirectionsS5, 5, 1, 1), 0.0);
  EXPECT_EQ(CalcW2(1.0, Sharpening::AllDirectionsS5, 5, 2, 1), 6.0 / 21.0);
  EXPECT_EQ(CalcW2(2.0, Sharpening::AllDirections3, 3, 1, 1), 16.0 / 9.0 + 1.0);
  EXPECT_EQ(CalcW2(1.0, Sharpening::None, 1, 0, 0), 1.0);
}

}  // namespace
}  // namespace morlinde::pipeline
