// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "colour.h"
#include "pixel_test_support.h"

namespace morlinde::pipeline {
namespace {

using morlinde::testing::MakeRaster;
using morlinde::testing::MakeUniform;
using morlinde::testing::PrintTo;
using morlinde::testing::Rgb;
using morlinde::testing::RowName;

struct Yuv {
  int y, u, v;
  friend bool operator==(const Yuv&, const Yuv&) = default;
};

std::ostream& operator<<(std::ostream& os, const Yuv& p) { return os << "Y=" << p.y << " U=" << p.u << " V=" << p.v; }

Yuv ToYuv(Rgb p) {
  std::uint8_t Y, U, V;
  RgbToYuv(static_cast<std::uint8_t>(p.r), static_cast<std::uint8_t>(p.g), static_cast<std::uint8_t>(p.b), &Y, &U, &V);
  return {Y, U, V};
}

Rgb ToRgb(Yuv p) {
  std::uint8_t R, G, B;
  YuvToRgb(static_cast<std::uint8_t>(p.y), static_cast<std::uint8_t>(p.u), static_cast<std::uint8_t>(p.v), &R, &G, &B);
  return {R, G, B};
}

// ---------------------------------------------------------------------------
// Conversions and their round trips.

struct ConversionRow {
  const char* name;
  Rgb rgb;
  Yuv yuv;
  Rgb back;
};

class Conversion : public ::testing::TestWithParam<ConversionRow> {};

TEST_P(Conversion, ForwardAndBack) {
  const ConversionRow& row = GetParam();
  const Yuv yuv = ToYuv(row.rgb);
  EXPECT_EQ(yuv, row.yuv) << "RgbToYuv" << row.rgb;
  EXPECT_EQ(ToRgb(row.yuv), row.back) << "YuvToRgb(" << row.yuv << ")";
}

INSTANTIATE_TEST_SUITE_P(Examples, Conversion,
                         ::testing::Values(ConversionRow{"Black", {0, 0, 0}, {0, 128, 128}, {0, 0, 0}},
                                           // The Y sum reaches 255.5 and is clamped.
                                           ConversionRow{"White", {255, 255, 255}, {255, 128, 128}, {255, 255, 255}},
                                           ConversionRow{"MidGrey", {128, 128, 128}, {128, 128, 128}, {128, 128, 128}},
                                           // V is clamped from 256; the way back loses one level of red.
                                           ConversionRow{"PureRed", {255, 0, 0}, {76, 85, 255}, {254, 0, 0}},
                                           ConversionRow{"PureGreen", {0, 255, 0}, {150, 44, 21}, {0, 255, 1}},
                                           ConversionRow{"PureBlue", {0, 0, 255}, {29, 255, 107}, {0, 0, 254}},
                                           ConversionRow{"Brownish", {200, 100, 50}, {124, 86, 182}, {200, 100, 50}},
                                           // The exact Y is 22.5 + 0.5 = 23, but the double sum comes to
                                           // 22.999999999999996: the arithmetic rounds this half down, and it is
                                           // the arithmetic that counts.
                                           ConversionRow{"HalfRoundedDown", {0, 36, 12}, {22, 122, 112}, {0, 35, 11}},
                                           // Red first, then green, then blue: adding green and blue first
                                           // would give Y = 63.
                                           ConversionRow{"YSumGrouping", {1, 63, 230}, {64, 222, 83}, {1, 64, 231}}),
                         RowName<ConversionRow>);

struct BackRow {
  const char* name;
  Yuv yuv;
  Rgb rgb;
};

class Backward : public ::testing::TestWithParam<BackRow> {};

TEST_P(Backward, YuvToRgb) {
  const BackRow& row = GetParam();
  EXPECT_EQ(ToRgb(row.yuv), row.rgb) << "YuvToRgb(" << row.yuv << ")";
}

INSTANTIATE_TEST_SUITE_P(Examples, Backward,
                         ::testing::Values(
                             // Green is (5 + 3.784) + (-4.284) + 0.5 = 5.0 in real numbers; in the
                             // stated order the doubles come to just under 5.  Adding the two
                             // products first would give 5.
                             BackRow{"GreenSumGrouping", {5, 117, 134}, {13, 4, 0}},
                             BackRow{"ClampedHigh", {255, 255, 255}, {255, 121, 255}},
                             BackRow{"ClampedLow", {0, 0, 0}, {0, 135, 0}},
                             BackRow{"Neutral", {77, 128, 128}, {77, 77, 77}}),
                         RowName<BackRow>);

TEST(Conversion, EveryGreyIsNeutralAndComesBack) {
  for (int g = 0; g <= 255; ++g) {
    const Yuv yuv = ToYuv({g, g, g});
    EXPECT_EQ(yuv, (Yuv{g, 128, 128})) << "grey " << g;
    EXPECT_EQ(ToRgb(yuv), (Rgb{g, g, g})) << "grey " << g;
  }
}

// ---------------------------------------------------------------------------
// Statistics.

struct Stats {
  double aveY, aveU, aveV, sigmaY, sigmaU, sigmaV;
};

Stats StatsOf(const ViewerState& s) { return {s.AveY, s.AveU, s.AveV, s.SigmaY, s.SigmaU, s.SigmaV}; }

void ExpectStats(const ViewerState& s, const Stats& e) {
  EXPECT_DOUBLE_EQ(s.AveY, e.aveY);
  EXPECT_DOUBLE_EQ(s.AveU, e.aveU);
  EXPECT_DOUBLE_EQ(s.AveV, e.aveV);
  EXPECT_DOUBLE_EQ(s.SigmaY, e.sigmaY);
  EXPECT_DOUBLE_EQ(s.SigmaU, e.sigmaU);
  EXPECT_DOUBLE_EQ(s.SigmaV, e.sigmaV);
}

// The statistics as a load computes them, and the literal two-pass form:
// both must give the same doubles.
struct StatsPath {
  const char* name;
  void (*calc)(ViewerState&);
};

void Reference(ViewerState& s) { CalcAveReference(s.bmp0, s); }

class Statistics : public ::testing::TestWithParam<StatsPath> {
 protected:
  void Load(ViewerState& s, Raster24 picture) {
    s.bmp0 = std::move(picture);
    InitAve(s);
    GetParam().calc(s);
  }
};

TEST_P(Statistics, UniformPictureHasItsColourAsMeanAndNoDeviation) {
  ViewerState s;
  Load(s, MakeUniform(7, 5, {200, 100, 50}));
  ExpectStats(s, {124, 86, 182, 0, 0, 0});
}

TEST_P(Statistics, OnePixelPicture) {
  ViewerState s;
  Load(s, MakeUniform(1, 1, {0, 36, 12}));
  ExpectStats(s, {22, 122, 112, 0, 0, 0});
}

TEST_P(Statistics, BlackAndWhiteHalves) {
  // Y is 0 on the left half and 255 on the right: mean 127.5, and every
  // pixel lies 127.5 from it.  U and V stay neutral.
  ViewerState s;
  Load(s, MakeRaster(4, 3, [](int x, int) { return x < 2 ? Rgb{0, 0, 0} : Rgb{255, 255, 255}; }));
  ExpectStats(s, {127.5, 128, 128, 127.5, 0, 0});
}

TEST_P(Statistics, PopulationDeviationOverUnevenCounts) {
  // Three black pixels and one white: mean 63.75, variance
  // (3 * 63.75^2 + 191.25^2) / 4 = 12192.1875 (divided by the count, not by
  // one less).
  ViewerState s;
  Load(s, MakeRaster(2, 2, [](int x, int y) { return x == 1 && y == 1 ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; }));
  ExpectStats(s, {63.75, 128, 128, std::sqrt(12192.1875), 0, 0});
}

TEST_P(Statistics, MeanDividesByWidthThenHeight) {
  // Eight pixels of Y 1 and one of 3 in 3 x 3: (11 / 3) / 3 is one unit in
  // the last place below 11 / 9.  Variance (8 * (2/9)^2 + (16/9)^2) / 9 =
  // 288 / 729.
  ViewerState s;
  Load(s, MakeRaster(3, 3, [](int x, int y) { return x == 2 && y == 1 ? Rgb{3, 3, 3} : Rgb{1, 1, 1}; }));
  const double widthFirst = (11.0 / 3.0) / 3.0;
  ASSERT_NE(widthFirst, 11.0 / 9.0);
  EXPECT_EQ(s.AveY, widthFirst);
  EXPECT_DOUBLE_EQ(s.SigmaY, std::sqrt(288.0) / 27.0);
}

TEST_P(Statistics, HugeBrightPictureDoesNotWrap) {
  // 4200 x 4100 pixels of 254 and 255 in alternate columns: the Y sum is
  // about 4.4e9, beyond both 32-bit ranges.
  ViewerState s;
  Load(s, MakeRaster(4200, 4100, [](int x, int) { return x % 2 == 0 ? Rgb{254, 254, 254} : Rgb{255, 255, 255}; }));
  ExpectStats(s, {254.5, 128, 128, 0.5, 0, 0});
}

TEST_P(Statistics, PictureWithoutPixelsLeavesZeros) {
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}}) {
    ViewerState s;
    s.AveY = s.AveU = s.AveV = 9.0;
    s.SigmaY = s.SigmaU = s.SigmaV = 3.0;
    s.bmp0.SetSize(w, h);
    GetParam().calc(s);
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    ExpectStats(s, {0, 0, 0, 0, 0, 0});
  }
}

TEST_P(Statistics, InitAveZeroesAllSix) {
  ViewerState s;
  Load(s, MakeRaster(3, 1, [](int x, int) { return Rgb{x * 100, 10, 200 - x * 50}; }));
  const Stats before = StatsOf(s);
  ASSERT_NE(before.sigmaY, 0.0);
  InitAve(s);
  ExpectStats(s, {0, 0, 0, 0, 0, 0});
}

INSTANTIATE_TEST_SUITE_P(Paths, Statistics,
                         ::testing::Values(StatsPath{"OnLoad", CalcAve}, StatsPath{"TwoPass", Reference}),
                         RowName<StatsPath>);

}  // namespace
}  // namespace morlinde::pipeline
