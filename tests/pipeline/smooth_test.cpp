// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "pixel_test_support.h"
#include "smooth.h"

namespace morlinde::pipeline {
namespace {

using morlinde::testing::Grey;
using morlinde::testing::MakeRaster;
using morlinde::testing::MakeUniform;
using morlinde::testing::PixelAt;
using morlinde::testing::PlainState;
using morlinde::testing::PrintTo;
using morlinde::testing::RasterEquals;
using morlinde::testing::Rgb;
using morlinde::testing::RowName;

constexpr const char* kNone = "平均化フィルタなし";
constexpr const char* kMean3 = "移動平均フィルタ(3x3)";
constexpr const char* kMean5 = "移動平均フィルタ(5x5)";
constexpr const char* kGauss3 = "ガウシアンフィルタ(3x3)";
constexpr const char* kGauss5 = "ガウシアンフィルタ(5x5)";

// The smoothing stage over an image area of width x height that shows a
// W x H picture at 100 % (the picture itself is not read by this stage).
ViewerState SmoothState(std::string ave, int passes, int W, int H) {
  ViewerState s = PlainState();
  s.Ave = std::move(ave);
  s.AveNum = passes;
  s.bmp0.SetSize(W, H);
  return s;
}

void Smooth(const ViewerState& s, Raster24& A, Raster24& B) {
  ImgAve(s, A, B, s.bmp0.Width(), s.bmp0.Height(), A.Width(), A.Height());
}

// ---------------------------------------------------------------------------
// Uniform areas: the moving averages truncate sums that fall just short.

struct UniformRow {
  const char* name;
  const char* ave;
  int passes;
  int value;
  int expected;
};

class UniformArea : public ::testing::TestWithParam<UniformRow> {};

TEST_P(UniformArea, SmoothedValue) {
  const UniformRow& row = GetParam();
  const ViewerState s = SmoothState(row.ave, row.passes, 7, 6);
  Raster24 A = MakeUniform(7, 6, Grey(row.value));
  Raster24 B = MakeUniform(7, 6, Grey(77));
  Smooth(s, A, B);
  // After the passes both rasters hold the result.
  EXPECT_TRUE(RasterEquals(B, 7, 6, [&](int, int) { return Grey(row.expected); })) << "output raster";
  EXPECT_TRUE(RasterEquals(A, 7, 6, [&](int, int) { return Grey(row.expected); })) << "input raster";
}

INSTANTIATE_TEST_SUITE_P(Examples, UniformArea,
                         ::testing::Values(UniformRow{"Mean3FiveToFour", kMean3, 1, 5, 4},
                                           UniformRow{"Mean3FourStays", kMean3, 1, 4, 4},
                                           UniformRow{"Mean3FiveTwice", kMean3, 2, 5, 4},
                                           UniformRow{"Mean5ThirteenToTwelve", kMean5, 1, 13, 12},
                                           UniformRow{"Mean5WhiteTo254", kMean5, 1, 255, 254},
                                           // 255 -> 254 -> 253, which the 5x5 mean then keeps.
                                           UniformRow{"Mean5WhiteThreePasses", kMean5, 3, 255, 253}),
                         RowName<UniformRow>);

struct MethodRow {
  const char* name;
  const char* ave;
};

class KeepsUniformAreas : public ::testing::TestWithParam<MethodRow> {};

TEST_P(KeepsUniformAreas, EveryValue) {
  // Binary-fraction weights (and the plain copy) lose nothing.
  const ViewerState s = SmoothState(GetParam().ave, 2, 6, 5);
  for (int v = 0; v <= 255; ++v) {
    Raster24 A = MakeUniform(6, 5, Grey(v));
    Raster24 B(6, 5);
    Smooth(s, A, B);
    ASSERT_TRUE(RasterEquals(B, 6, 5, [&](int, int) { return Grey(v); })) << "uniform " << v;
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, KeepsUniformAreas,
                         ::testing::Values(MethodRow{"Gauss3", kGauss3}, MethodRow{"Gauss5", kGauss5},
                                           MethodRow{"None", kNone}, MethodRow{"UnknownName", "gauss3"}),
                         RowName<MethodRow>);

// ---------------------------------------------------------------------------
// Pass count and the plain copy.

TEST(SmoothPasses, ZeroOrNegativeTouchesNeitherRaster) {
  for (int passes : {0, -1}) {
    const ViewerState s = SmoothState(kMean5, passes, 5, 4);
    Raster24 A = MakeRaster(5, 4, [](int x, int y) { return Rgb{x * 40, y * 60, 9}; });
    Raster24 B = MakeRaster(5, 4, [](int x, int y) { return Rgb{200 - x, 7, y}; });
    Smooth(s, A, B);
    EXPECT_TRUE(RasterEquals(A, 5, 4, [](int x, int y) { return Rgb{x * 40, y * 60, 9}; })) << passes;
    EXPECT_TRUE(RasterEquals(B, 5, 4, [](int x, int y) { return Rgb{200 - x, 7, y}; })) << passes;
  }
}

TEST(SmoothPasses, NoneCopiesPictureAndRegreysOutside) {
  // Picture 4 x 3 shown from column 2 on (dX = 2) in an area of 7 x 4: the
  // area left of it, right of it and below it is rewritten grey.
  ViewerState s = SmoothState(kNone, 1, 4, 3);
  s.dX = 2;
  Raster24 A = MakeRaster(7, 4, [](int x, int y) { return Rgb{x * 30 + 1, y * 50 + 2, x + y}; });
  Raster24 B(7, 4);
  Smooth(s, A, B);
  const auto expected = [](int x, int y) {
    return x >= 2 && x < 6 && y < 3 ? Rgb{x * 30 + 1, y * 50 + 2, x + y} : Grey(128);
  };
  EXPECT_TRUE(RasterEquals(B, 7, 4, expected));
  EXPECT_TRUE(RasterEquals(A, 7, 4, expected));
}

// ---------------------------------------------------------------------------
// Blocks at the edges of the area and beside the grey outside.

TEST(SmoothEdges, EdgeRowsAndColumnsRepeat) {
  // Red is 100 in the first and last column, green in the first and last
  // row, 0 elsewhere.  The Gaussian (1 2 1)/4 across a repeated edge gives
  // (100 + 200 + 0) / 4 = 75; one further in, (100 + 0 + 0) / 4 = 25.
  const ViewerState s = SmoothState(kGauss3, 1, 5, 5);
  const auto edge = [](int i) { return i == 0 || i == 4 ? 100 : 0; };
  Raster24 A = MakeRaster(5, 5, [&](int x, int y) { return Rgb{edge(x), edge(y), 60}; });
  Raster24 B(5, 5);
  Smooth(s, A, B);
  const int smoothed[5] = {75, 25, 0, 25, 75};
  EXPECT_TRUE(RasterEquals(B, 5, 5, [&](int x, int y) { return Rgb{smoothed[x], smoothed[y], 60}; }));
}

struct GreyNeighbourRow {
  const char* name;
  const char* ave;
  int expected[6];  // by column
};

class GreyNeighbours : public ::testing::TestWithParam<GreyNeighbourRow> {};

TEST_P(GreyNeighbours, PictureBesideOutsideArea) {
  // A 4 x 3 picture of 20 in an area of 6 x 3: columns 4 and 5 are the grey
  // outside, and the picture's last columns take them as neighbours.
  const GreyNeighbourRow& row = GetParam();
  const ViewerState s = SmoothState(row.ave, 1, 4, 3);
  Raster24 A = MakeRaster(6, 3, [](int x, int) { return x < 4 ? Grey(20) : Grey(128); });
  Raster24 B(6, 3);
  Smooth(s, A, B);
  EXPECT_TRUE(RasterEquals(B, 6, 3, [&](int x, int) { return Grey(row.expected[x]); }));
}

INSTANTIATE_TEST_SUITE_P(Methods, GreyNeighbours,
                         ::testing::Values(
                             // (20 + 40 + 128) / 4 = 47.
                             GreyNeighbourRow{"Gauss3", kGauss3, {20, 20, 20, 47, 128, 128}},
                             // (1 4 6 4 1)/16: (20 + 80 + 120 + 80 + 128) / 16 = 26.75 and
                             // (20 + 80 + 120 + 512 + 128) / 16 = 53.75, truncated.
                             GreyNeighbourRow{"Gauss5", kGauss5, {20, 20, 26, 53, 128, 128}}),
                         RowName<GreyNeighbourRow>);

// ---------------------------------------------------------------------------
// Weights.

TEST(CalcW3, GaussianWeightsAreTheBinomialProducts) {
  const int g3[3] = {1, 2, 1}, g5[5] = {1, 4, 6, 4, 1};
  for (int I = 0; I < 3; ++I)
    for (int J = 0; J < 3; ++J)
      EXPECT_EQ(CalcW3(Smoothing::Gaussian3, 3, J, I), g3[I] * g3[J] / 16.0) << "(" << J << ", " << I << ")";
  for (int I = 0; I < 5; ++I)
    for (int J = 0; J < 5; ++J)
      EXPECT_EQ(CalcW3(Smoothing::Gaussian5, 5, J, I), g5[I] * g5[J] / 256.0) << "(" << J << ", " << I << ")";
  EXPECT_EQ(CalcW3(Smoothing::MovingAverage3, 3, 0, 2), 1.0 / 9.0);
  EXPECT_EQ(CalcW3(Smoothing::MovingAverage5, 5, 4, 1), 0.04);
  EXPECT_EQ(CalcW3(Smoothing::None, 1, 0, 0), 1.0);
}

}  // namespace
}  // namespace morlinde::pipeline
