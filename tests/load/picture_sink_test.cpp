// SPDX-License-Identifier: GPL-3.0-or-later
// The rows every decoder hands over: brought into sRGB, laid onto white and
// counted, whatever layout they come in.
#include "picture_sink.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <vector>

#include "colour.h"
#include "same_stats.h"

namespace morlinde::load {
namespace {

// A profile of sRGB's primaries with a plain 1.8 gamma: a real conversion.
std::vector<std::uint8_t> Gamma18Profile() {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(curve);
  return bytes;
}

std::vector<std::uint8_t> SRgbProfile() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

ColourDescription Icc(std::vector<std::uint8_t> profile) {
  ColourDescription c;
  c.icc = std::move(profile);
  return c;
}

ColourDescription Gamma(double gamma) {
  ColourDescription c;
  c.described = DescribedSpace{gamma};
  return c;
}

ColourDescription SRgbAndGamma(double gamma) {
  ColourDescription c = Gamma(gamma);
  c.srgb = true;
  return c;
}

ColourDescription Coded(int primaries, int transfer) {
  ColourDescription c;
  c.cicp = Cicp{primaries, transfer};
  return c;
}

// One row of one pixel through the sink.
std::vector<int> Through(PixelLayout layout, const std::vector<std::uint8_t>& pixel, ColourDescription colour = {}) {
  PictureSink sink(LoadControl{});
  sink.Begin({.width = 1, .height = 1, .layout = layout, .colour = std::move(colour)});
  std::memcpy(sink.Row(0), pixel.data(), pixel.size());
  sink.RowDone(0);
  const LoadResult result = sink.Finish();
  const std::uint8_t* p = result.raster.ScanLine(0);
  return {p[0], p[1], p[2]};
}

std::vector<std::uint8_t> Sixteen(std::initializer_list<std::uint16_t> samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), std::data(samples), bytes.size());
  return bytes;
}

TEST(PictureSinkTest, LayoutsWithoutAProfileComeOutAsTheirBytes) {
  EXPECT_EQ(Through(PixelLayout::Bgr8, {10, 20, 30}), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(Through(PixelLayout::Grey8, {77}), (std::vector<int>{77, 77, 77}));
  // Half-transparent black over white, rounded: (0 * 128 + 255 * 127 + 127) / 255.
  EXPECT_EQ(Through(PixelLayout::Bgra8, {0, 0, 0, 128}), (std::vector<int>{127, 127, 127}));
  EXPECT_EQ(Through(PixelLayout::Bgra8, {1, 2, 3, 0}), (std::vector<int>{255, 255, 255}));
  // 16 bits rounded to the nearest of 255 levels: 257 * v is exact, 128 rounds down, 129 up.
  EXPECT_EQ(Through(PixelLayout::Rgb16, Sixteen({257 * 200, 257 * 100 + 128, 257 * 100 + 129})),
            (std::vector<int>{101, 100, 200}));
  EXPECT_EQ(Through(PixelLayout::Grey16, Sixteen({65535})), (std::vector<int>{255, 255, 255}));
  // Adobe's inverted CMYK without a profile: red = c * k / 255, truncated.
  EXPECT_EQ(Through(PixelLayout::InvertedCmyk8, {255, 128, 0, 200}), (std::vector<int>{0, 100, 200}));
}

TEST(PictureSinkTest, AnSRgbProfileOrChunkKeepsTheBytes) {
  EXPECT_EQ(Through(PixelLayout::Bgr8, {10, 120, 230}, Icc(SRgbProfile())), (std::vector<int>{10, 120, 230}));
  EXPECT_EQ(Through(PixelLayout::Bgr8, {10, 120, 230}, SRgbAndGamma(1.8)), (std::vector<int>{10, 120, 230}));
  // Bytes that are no profile are ignored.
  EXPECT_EQ(Through(PixelLayout::Bgr8, {10, 120, 230}, Icc(std::vector<std::uint8_t>(300, 'x'))),
            (std::vector<int>{10, 120, 230}));
}

TEST(PictureSinkTest, AnotherSpaceIsConvertedBeforeTheAlphaIsLaidOnWhite) {
  // Gamma 1.8 samples are lighter in sRGB's curve: mid grey moves up.
  const std::vector<int> grey = Through(PixelLayout::Bgr8, {128, 128, 128}, Icc(Gamma18Profile()));
  EXPECT_GT(grey[1], 140);
  EXPECT_EQ(grey[0], grey[1]);
  // The same by a described space, as a PNG's gAMA chunk gives it.
  EXPECT_EQ(Through(PixelLayout::Bgr8, {128, 128, 128}, Gamma(1.8)), grey);
  // Opaque 16-bit samples agree with the 8-bit ones within a level.
  const std::vector<int> deep =
      Through(PixelLayout::Rgb16, Sixteen({257 * 128, 257 * 128, 257 * 128}), Icc(Gamma18Profile()));
  EXPECT_NEAR(deep[1], grey[1], 1);
  // Fully transparent is white whatever the colour.
  EXPECT_EQ(Through(PixelLayout::Bgra8, {128, 128, 128, 0}, Icc(Gamma18Profile())), (std::vector<int>{255, 255, 255}));
}

TEST(PictureSinkTest, CodePointsConvertOnlyWhatIsNotSRgb) {
  const std::vector<std::uint8_t> red{0, 0, 255};
  // BT.709 primaries with an sRGB or BT.709 transfer, or nothing said: the bytes as they are.
  for (const int transfer : {1, 2, 13}) {
    EXPECT_EQ(Through(PixelLayout::Bgr8, red, Coded(1, transfer)), (std::vector<int>{0, 0, 255})) << transfer;
  }
  // Display P3's red lies outside sRGB: clipped to sRGB's red, with the
  // other channels pushed below zero and stored as 0.
  EXPECT_EQ(Through(PixelLayout::Bgr8, red, Coded(12, 13)), (std::vector<int>{0, 0, 255}));
  // A P3 orange is no longer the same bytes.
  EXPECT_NE(Through(PixelLayout::Bgr8, {40, 160, 230}, Coded(12, 13)), (std::vector<int>{40, 160, 230}));
}

// PQ and HLG are tone-mapped, not clipped: black stays black, the brightest
// code is white, and the reference white of 203 cd/m2 lands just below it.
TEST(PictureSinkTest, HighDynamicRangeIsToneMapped) {
  for (const int transfer : {16, 18}) {
    SCOPED_TRACE(::testing::Message() << "transfer " << transfer);
    const ColourDescription hdr = Coded(9, transfer);
    EXPECT_EQ(Through(PixelLayout::Rgb16, Sixteen({0, 0, 0}), hdr), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Through(PixelLayout::Rgb16, Sixteen({65535, 65535, 65535}), hdr), (std::vector<int>{255, 255, 255}));
  }
  // 0.5806 is the PQ code of 203 cd/m2; HLG's reference white is 0.75.
  for (const auto& [transfer, code] : {std::pair{16, 0.5806}, std::pair{18, 0.75}}) {
    const auto v = static_cast<std::uint16_t>(code * 65535.0 + 0.5);
    const std::vector<int> white = Through(PixelLayout::Rgb16, Sixteen({v, v, v}), Coded(9, transfer));
    EXPECT_GE(white[1], 235) << transfer;
    EXPECT_LT(white[1], 255) << transfer;
  }
}

// Rows counted as they come and rows counted after the last one (turned
// pictures) give the statistics of the finished raster.
TEST(PictureSinkTest, StatisticsAreThoseOfTheFinishedRaster) {
  for (const int orientation : {1, 6}) {
    for (const int threads : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "orientation " << orientation << ", " << threads << " threads");
      PictureSink sink(LoadControl{threads, {}});
      const int width = 301;
      const int height = 203;
      sink.Begin(
          {.width = width, .height = height, .layout = PixelLayout::Bgr8, .orientation = orientation, .colour = {}});
      for (int y = 0; y < height; ++y) {
        std::uint8_t* row = sink.Row(y);
        for (int x = 0; x < 3 * width; ++x) row[x] = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
        sink.RowDone(y);
      }
      const LoadResult result = sink.Finish();
      ViewerState reference;
      pipeline::CalcAveReference(result.raster, reference);
      morlinde::testing::ExpectSameBits(result.stats, pipeline::AveOf(reference));
    }
  }
}

}  // namespace
}  // namespace morlinde::load
