// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "pixel_test_support.h"
#include "zoom.h"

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

constexpr const char* kNearest = "最近傍補間(1x1)";
constexpr const char* kLinear = "バイリニア補間(2x2)";
constexpr const char* kCubic4 = "バイキュービック補間(4x4)";
constexpr const char* kCubic6 = "バイキュービック補間(6x6)";
constexpr const char* kLanczos4 = "ランツォシュ補間(4x4)";
constexpr const char* kLanczos6 = "ランツォシュ補間(6x6)";
constexpr const char* kSpline4 = "スプライン補間(4x4)";
constexpr const char* kSpline6 = "スプライン補間(6x6)";

ViewerState ZoomState(std::string hokan, int ratio, Raster24 source) {
  ViewerState s = PlainState();
  s.Hokan = std::move(hokan);
  s.ratio = ratio;
  s.bmp0 = std::move(source);
  return s;
}

Raster24 Zoom(const ViewerState& s, int width, int height) {
  Raster24 out(width, height);
  ImgZoom(s, out, s.bmp0.Width(), s.bmp0.Height(), width, height);
  return out;
}

// A picture in which every pixel and channel differs, without greys.
Raster24 Patterned(int width, int height) {
  return MakeRaster(width, height, [](int x, int y) {
    return Rgb{(x * 37 + y * 11 + 3) % 256, (x * 5 + y * 53 + 91) % 256, (x * 71 + y * 29 + 17) % 256};
  });
}

// ---------------------------------------------------------------------------
// Uniform areas at 100 %: the weights at whole distances decide.

struct UniformRow {
  const char* name;
  const char* hokan;
  bool lowersByOne;
};

class UniformAt100 : public ::testing::TestWithParam<UniformRow> {};

TEST_P(UniformAt100, EveryValue) {
  const UniformRow& row = GetParam();
  for (int v = 0; v <= 255; ++v) {
    const ViewerState s = ZoomState(row.hokan, 100, MakeUniform(8, 8, {v, v, v}));
    const int expected = row.lowersByOne && v > 0 ? v - 1 : v;
    ASSERT_TRUE(RasterEquals(Zoom(s, 8, 8), 8, 8, [&](int, int) { return Grey(expected); })) << "uniform " << v;
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, UniformAt100,
                         ::testing::Values(UniformRow{"Nearest", kNearest, false},    //
                                           UniformRow{"Linear", kLinear, false},      //
                                           UniformRow{"Cubic4", kCubic4, false},      //
                                           UniformRow{"Cubic6", kCubic6, true},       //
                                           UniformRow{"Lanczos4", kLanczos4, false},  //
                                           UniformRow{"Lanczos6", kLanczos6, false},  //
                                           UniformRow{"Spline4", kSpline4, true},     //
                                           UniformRow{"Spline6", kSpline6, false}),   //
                         RowName<UniformRow>);

// The telling case of the one-lower methods: w(1) of the first cubic 6x6
// piece is 4/3 - 7/3 + 1 = -2.2e-16 in doubles, not 0.
TEST(UniformAt100, Cubic6UniformTwoHundredIsOneNineNine) {
  const ViewerState s = ZoomState(kCubic6, 100, MakeUniform(8, 8, {200, 200, 200}));
  EXPECT_TRUE(RasterEquals(Zoom(s, 8, 8), 8, 8, [](int, int) { return Grey(199); }));
}

// ---------------------------------------------------------------------------
// Uniform 200 at 200 %: odd output columns and rows lie half-way.

struct HalfwayRow {
  const char* name;
  const char* hokan;
  int whole;   // both positions whole
  int halfX;   // half-way in one direction only
  int halfXY;  // half-way in both
};

class UniformAt200 : public ::testing::TestWithParam<HalfwayRow> {};

TEST_P(UniformAt200, ByParityOfPosition) {
  const HalfwayRow& row = GetParam();
  const ViewerState s = ZoomState(row.hokan, 200, MakeUniform(8, 8, {200, 200, 200}));
  EXPECT_TRUE(RasterEquals(Zoom(s, 16, 16), 16, 16, [&](int x, int y) {
    const int halves = x % 2 + y % 2;
    return Grey(halves == 0 ? row.whole : halves == 1 ? row.halfX : row.halfXY);
  }));
}

INSTANTIATE_TEST_SUITE_P(Methods, UniformAt200,
                         ::testing::Values(HalfwayRow{"Linear", kLinear, 200, 200, 200},  //
                                           HalfwayRow{"Cubic4", kCubic4, 200, 200, 200},  //
                                           HalfwayRow{"Spline6", kSpline6, 200, 200, 200},
                                           // Table weights per direction: 2 * (0.573159 - 0.063684) = 1.01895,
                                           // squared 1.038259: 203.79 and 207.65.
                                           HalfwayRow{"Lanczos4", kLanczos4, 200, 203, 207},
                                           // 2 * (0.607927 - 0.135095 + 0.024317) = 0.994298, squared
                                           // 0.988629: 198.86 and 197.73.
                                           HalfwayRow{"Lanczos6", kLanczos6, 200, 198, 197}),
                         RowName<HalfwayRow>);

// ---------------------------------------------------------------------------
// Thirds of a pixel: the weights are rounded, and each byte is multiplied by
// the product wx * wy (not by wx, then by wy) before it is added.

struct ThirdsRow {
  const char* name;
  const char* hokan;
  int value;
  int at;  // output pixel (at, at), source position (at/3, at/3)
  int expected;
};

class UniformAt300 : public ::testing::TestWithParam<ThirdsRow> {};

TEST_P(UniformAt300, DiagonalPixel) {
  const ThirdsRow& row = GetParam();
  const ViewerState s = ZoomState(row.hokan, 300, MakeUniform(6, 6, Grey(row.value)));
  EXPECT_EQ(PixelAt(Zoom(s, 18, 18), row.at, row.at), Grey(row.expected))
      << "pixel (" << row.at << ", " << row.at << ")";
}

INSTANTIATE_TEST_SUITE_P(Examples, UniformAt300,
                         ::testing::Values(
                             // Linear loses a level here: weights 2/3 and 1/3 in doubles, whose
                             // products sum to just under 1.  Byte * wx * wy in turn gives 15.
                             ThirdsRow{"LinearFifteenLoses", kLinear, 15, 1, 14},
                             // ... and keeps one here, where byte * wx * wy in turn gives 30.
                             ThirdsRow{"LinearThirtyOneKeeps", kLinear, 31, 2, 31},
                             ThirdsRow{"Cubic4SevenLoses", kCubic4, 7, 2, 6}),
                         RowName<ThirdsRow>);

// ---------------------------------------------------------------------------
// Methods whose weights at whole distances are exactly 1 and 0 reproduce any
// picture at 100 %.

struct MethodRow {
  const char* name;
  const char* hokan;
};

class ExactAt100 : public ::testing::TestWithParam<MethodRow> {};

TEST_P(ExactAt100, ReproducesThePicture) {
  const ViewerState s = ZoomState(GetParam().hokan, 100, Patterned(9, 7));
  EXPECT_TRUE(RasterEquals(Zoom(s, 9, 7), s.bmp0));
}

INSTANTIATE_TEST_SUITE_P(Methods, ExactAt100,
                         ::testing::Values(MethodRow{"Nearest", kNearest}, MethodRow{"Linear", kLinear},
                                           MethodRow{"Cubic4", kCubic4}, MethodRow{"Lanczos4", kLanczos4},
                                           MethodRow{"Lanczos6", kLanczos6}),
                         RowName<MethodRow>);

// ---------------------------------------------------------------------------
// Nearest neighbour takes the pixel at the position rounded down, and any
// name outside the table computes as nearest neighbour.

struct NearestRow {
  const char* name;
  const char* hokan;
  int ratio;
};

class NearestRoundsDown : public ::testing::TestWithParam<NearestRow> {};

TEST_P(NearestRoundsDown, SourcePixelAtFlooredPosition) {
  const NearestRow& row = GetParam();
  const ViewerState s = ZoomState(row.hokan, row.ratio, Patterned(6, 5));
  const int w = 6 * row.ratio / 100, h = 5 * row.ratio / 100;
  EXPECT_TRUE(RasterEquals(Zoom(s, w, h), w, h,
                           [&](int x, int y) { return PixelAt(s.bmp0, x * 100 / row.ratio, y * 100 / row.ratio); }));
}

INSTANTIATE_TEST_SUITE_P(Cases, NearestRoundsDown,
                         ::testing::Values(NearestRow{"Double", kNearest, 200},      // 2c and 2c + 1 show c
                                           NearestRow{"OneAndHalf", kNearest, 150},  // column 1 at 0.67 shows 0
                                           NearestRow{"Tripled", kNearest, 300}, NearestRow{"EmptyName", "", 150},
                                           NearestRow{"UnknownName", "bicubic", 200},
                                           NearestRow{"NameWithTrailingBlank", "バイキュービック補間(4x4) ", 150}),
                         RowName<NearestRow>);

// ---------------------------------------------------------------------------
// Positions off the picture are grey.

struct OffPictureRow {
  const char* name;
  int ratio, dX, dY;
  int W, H;
  int width, height;
};

class OffPicture : public ::testing::TestWithParam<OffPictureRow> {};

TEST_P(OffPicture, GreyExactlyWherePositionLeavesPicture) {
  const OffPictureRow& row = GetParam();
  ViewerState s = ZoomState(kNearest, row.ratio, Patterned(row.W, row.H));
  s.dX = row.dX;
  s.dY = row.dY;
  // In whole numbers: x * 100 / ratio - dX lies in [0, W) exactly when
  // dX * ratio <= x * 100 < (W + dX) * ratio, and then its floor is
  // x * 100 / ratio - dX in integer division.
  EXPECT_TRUE(RasterEquals(Zoom(s, row.width, row.height), row.width, row.height, [&](int x, int y) {
    const bool on = row.dX * row.ratio <= x * 100 && x * 100 < (row.W + row.dX) * row.ratio &&
                    row.dY * row.ratio <= y * 100 && y * 100 < (row.H + row.dY) * row.ratio;
    return on ? PixelAt(s.bmp0, x * 100 / row.ratio - row.dX, y * 100 / row.ratio - row.dY) : Grey(128);
  }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OffPicture,
    ::testing::Values(OffPictureRow{"TenRight", 100, 10, 0, 6, 4, 20, 4},  // first ten columns grey
                      OffPictureRow{"ThreeLeft", 100, -3, 0, 8, 4, 8, 4},  // right-hand columns grey
                      OffPictureRow{"AreaLargerThanPicture", 100, 0, 0, 5, 3, 9, 6},
                      OffPictureRow{"ZoomedAndShifted", 200, 1, 2, 4, 3, 14, 12},
                      OffPictureRow{"ReducedAndRaised", 50, 0, -1, 9, 9, 6, 6},
                      OffPictureRow{"EmptyPicture", 100, 0, 0, 0, 0, 5, 4}),
    RowName<OffPictureRow>);

TEST(OffPicture, GreyIgnoresColourShift) {
  // On the picture: Y 100 + 20 = 120, U 128 - 15 = 113 (113.5 truncated),
  // back to (120.5, 125.66, 93.92) = (120, 125, 93).
  ViewerState s = ZoomState(kCubic4, 100, MakeUniform(4, 3, {100, 100, 100}));
  s.dX = 2;
  s.CoefY = 1.0;
  s.SigmaY = 20.0;
  s.CoefU = -0.5;
  s.SigmaU = 30.0;
  EXPECT_TRUE(RasterEquals(Zoom(s, 8, 4), 8, 4, [](int x, int y) {
    return x < 2 || x >= 6 || y >= 3 ? Grey(128) : Rgb{120, 125, 93};
  }));
}

// ---------------------------------------------------------------------------
// Bilinear in the last source column repeats that column as the right
// neighbour.  The result is the edge pixel itself only where the row
// position is whole; between rows the two rows still mix.

// Channels change linearly down the rows so that half-way mixes are whole.
Rgb EdgeTestPixel(int x, int y) { return {20 * x + 40 * y + 10, 200 - 40 * y - 10 * x, 7 + 16 * y}; }

class LinearLastColumn : public ::testing::TestWithParam<int> {};

TEST_P(LinearLastColumn, EqualsEdgePixelOnWholeRows) {
  const int ratio = GetParam();
  const ViewerState s = ZoomState(kLinear, ratio, MakeRaster(4, 4, EdgeTestPixel));
  const int size = 4 * ratio / 100;
  const Raster24 out = Zoom(s, size, size);
  int checked = 0;
  for (int y = 0; y < size; ++y) {
    if (y * 100 % ratio != 0) continue;  // row position not whole
    for (int x = 0; x < size; ++x) {
      if (x * 100 < 3 * ratio) continue;  // not in the last source column
      EXPECT_EQ(PixelAt(out, x, y), EdgeTestPixel(3, y * 100 / ratio)) << "pixel (" << x << ", " << y << ")";
      ++checked;
    }
  }
  EXPECT_GE(checked, 2 * 4);
}

INSTANTIATE_TEST_SUITE_P(Ratios, LinearLastColumn, ::testing::Values(200, 300, 700, 1000),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Ratio" + std::to_string(info.param);
                         });

TEST(LinearLastColumn, MixesRowsBetweenWholeRows) {
  // At 200 % output row 5 lies at source row 2.5: half of row 2 and half of
  // row 3 of the last column; output row 7 (3.5) repeats the bottom row.
  const ViewerState s = ZoomState(kLinear, 200, MakeRaster(4, 4, EdgeTestPixel));
  const Raster24 out = Zoom(s, 8, 8);
  const Rgb mixed = {(EdgeTestPixel(3, 2).r + EdgeTestPixel(3, 3).r) / 2,
                     (EdgeTestPixel(3, 2).g + EdgeTestPixel(3, 3).g) / 2,
                     (EdgeTestPixel(3, 2).b + EdgeTestPixel(3, 3).b) / 2};
  for (int x : {6, 7}) {
    EXPECT_EQ(PixelAt(out, x, 5), mixed) << "pixel (" << x << ", 5)";
    EXPECT_NE(PixelAt(out, x, 5), EdgeTestPixel(3, 2)) << "pixel (" << x << ", 5)";
    EXPECT_NE(PixelAt(out, x, 5), EdgeTestPixel(3, 3)) << "pixel (" << x << ", 5)";
    EXPECT_EQ(PixelAt(out, x, 7), EdgeTestPixel(3, 3)) << "pixel (" << x << ", 7)";
  }
}

// ---------------------------------------------------------------------------
// Colour shift.

// Three presses of brightness up and three of brightness down: not 0.0.
double ThreeUpThreeDown() {
  double c = 0.0;
  for (int i = 0; i < 3; ++i) c += 0.1;
  for (int i = 0; i < 3; ++i) c += -0.1;
  return c;
}

struct ShiftRow {
  const char* name;
  Rgb in;
  double coefY, sigmaY, coefU, sigmaU, coefV, sigmaV;
  Rgb out;
};

class ColourShift : public ::testing::TestWithParam<ShiftRow> {};

TEST_P(ColourShift, UniformPicture) {
  const ShiftRow& row = GetParam();
  ViewerState s = ZoomState(kNearest, 100, MakeUniform(3, 3, row.in));
  s.CoefY = row.coefY;
  s.SigmaY = row.sigmaY;
  s.CoefU = row.coefU;
  s.SigmaU = row.sigmaU;
  s.CoefV = row.coefV;
  s.SigmaV = row.sigmaV;
  EXPECT_TRUE(RasterEquals(Zoom(s, 3, 3), 3, 3, [&](int, int) { return row.out; }));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ColourShift,
    ::testing::Values(ShiftRow{"Brighter", {100, 100, 100}, 1.0, 20.0, 0, 0, 0, 0, {120, 120, 120}},
                      ShiftRow{"Bluer", {100, 100, 100}, 0, 0, 0.5, 20.0, 0, 0, {100, 97, 118}},
                      ShiftRow{"Redder", {100, 100, 100}, 0, 0, 0, 0, 0.5, 20.0, {114, 93, 100}},
                      ShiftRow{"ClampedWhite", {250, 250, 250}, 1.0, 20.0, 0, 0, 0, 0, {255, 255, 255}},
                      ShiftRow{"ClampedBlack", {100, 100, 100}, -3.0, 40.0, 0, 0, 0, 0, {0, 0, 0}},
                      // Without deviation Y stays, yet the round trip loses a level of red.
                      ShiftRow{"PureRedRoundTrip", {255, 0, 0}, 0.1, 0.0, 0, 0, 0, 0, {254, 0, 0}},
                      ShiftRow{"PureRedNoShift", {255, 0, 0}, 0, 0, 0, 0, 0, 0, {255, 0, 0}},
                      // The sigmas of other components do not matter while their coefficient is 0.
                      ShiftRow{
                          "ZeroCoefficientsIgnoreSigmas", {200, 100, 50}, 0, 30.0, 0, 30.0, 0, 30.0, {200, 100, 50}},
                      ShiftRow{"AccumulatedNearZero", {255, 0, 0}, ThreeUpThreeDown(), 0.0, 0, 0, 0, 0, {254, 0, 0}}),
    RowName<ShiftRow>);

TEST(ColourShift, ThreeUpThreeDownIsNotZero) {
  const double c = ThreeUpThreeDown();
  EXPECT_NE(c, 0.0);
  EXPECT_NEAR(c, 2.8e-17, 0.1e-17);
}

TEST(ColourShift, AppliedAfterInterpolation) {
  // Linear at 200 %, half-way between 100 and 140 in x: 120, then brightened
  // by 10 levels of Y.
  ViewerState s = ZoomState(kLinear, 200, MakeRaster(2, 1, [](int x, int) { return Grey(100 + 40 * x); }));
  s.CoefY = 0.5;
  s.SigmaY = 20.0;
  const Raster24 out = Zoom(s, 4, 2);
  EXPECT_EQ(PixelAt(out, 0, 0), Grey(110));
  EXPECT_EQ(PixelAt(out, 1, 0), Grey(130));
  EXPECT_EQ(PixelAt(out, 2, 1), Grey(150));
}

}  // namespace
}  // namespace morlinde::pipeline
