// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF writer's file read back through the loader: a picture of at most
// 256 colours comes back exactly, any other through a palette that maps
// each 5-bit cell to one entry; the same bytes on any number of threads,
// and no worse than giflib's own quantiser.
#include <gif_lib.h>

#include <QBuffer>

#include <gtest/gtest.h>
#include <ostream>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "encoders.h"
#include "load_picture.h"
#include "picture_files.h"

namespace morlinde::imageio {
namespace {

using testing::Bgr;
using testing::BgrText;
using testing::FillNoise;
using testing::PixelAt;

QByteArray Gif(const Raster24& picture, int threads, const RowsDone& rowsDone = {}) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  WriteGif(picture, buffer, rowsDone, threads);
  return buffer.data();
}

Raster24 Decoded(const QByteArray& gif) {
  return load::DecodeBytes(PictureKind::Gif, testing::Bytes(gif), "\"test\"").raster;
}

// n colours, no two alike, spread over the colour space and over the
// picture so that neighbours differ.
std::function<void(Raster24&)> Colours(int n) {
  return [n](Raster24& picture) {
    for (int y = 0; y < picture.Height(); ++y) {
      for (int x = 0; x < picture.Width(); ++x) {
        const int k = (x * 7 + y * 13) % n;
        std::uint8_t* p = picture.ScanLine(y) + 3 * x;
        p[0] = static_cast<std::uint8_t>(k * 97);
        p[1] = static_cast<std::uint8_t>(k);
        p[2] = static_cast<std::uint8_t>(255 - k / 2);
      }
    }
  };
}

// n grey levels, eight of them to a cell of the histogram.
std::function<void(Raster24&)> Greys(int n) {
  return [n](Raster24& picture) {
    for (int y = 0; y < picture.Height(); ++y) {
      for (int x = 0; x < picture.Width(); ++x) {
        std::memset(picture.ScanLine(y) + 3 * x, (x * 7 + y * 13) % n, 3);
      }
    }
  };
}

// Ramps with a little noise, as in a photograph.
void FillPhotoLike(Raster24& picture) {
  std::uint32_t seed = 12345;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = static_cast<int>((seed >> 16) % 9) - 4;
      std::uint8_t* p = picture.ScanLine(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(std::clamp(x + noise, 0, 255));
      p[1] = static_cast<std::uint8_t>(std::clamp(y + noise, 0, 255));
      p[2] = static_cast<std::uint8_t>(std::clamp((x + 2 * y) / 3 + noise, 0, 255));
    }
  }
}

int CellOf(const Bgr& p) { return ((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3); }

struct GifCase {
  const char* label;
  int width, height;
  std::function<void(Raster24&)> fill;
  bool exact;  // at most 256 colours: loads back unchanged
};

void PrintTo(const GifCase& row, std::ostream* os) { *os << row.label; }

// A band is at most about a million pixels, and even a small picture has
// eight; each is coded apart and joined to the bits of the one before.
const GifCase kGifCases[] = {
    {"one_pixel", 1, 1, Colours(1), true},
    {"one_column_in_bands_of_a_few_pixels", 1, 300, Colours(5), true},
    {"one_row", 300, 1, Colours(200), true},
    {"widest", 65535, 2, Colours(256), true},
    {"tallest", 1, 65535, Colours(3), true},
    {"exactly_256_colours", 37, 23, Colours(256), true},
    {"two_colours_in_a_table_of_two", 16, 16, Colours(2), true},
    {"colours_that_share_cells", 50, 40, Greys(100), true},
    {"257_colours", 37, 23, Colours(257), false},
    {"noise_fills_the_code_table", 701, 203, FillNoise, false},
    {"photo_like", 256, 256, FillPhotoLike, false},
};

class GifWriterTest : public ::testing::TestWithParam<GifCase> {};

TEST_P(GifWriterTest, LoadsBackAsThePictureOrItsCellsEntries) {
  const GifCase& c = GetParam();
  Raster24 picture(c.width, c.height);
  c.fill(picture);
  const QByteArray gif = Gif(picture, 2);
  ASSERT_TRUE(gif.startsWith("GIF8"));
  const Raster24 back = Decoded(gif);
  ASSERT_EQ(back.Width(), c.width);
  ASSERT_EQ(back.Height(), c.height);

  std::map<int, Bgr> cellEntries;
  std::set<int> colours;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const Bgr was = PixelAt(picture, x, y);
      const Bgr is = PixelAt(back, x, y);
      if (c.exact) {
        ASSERT_EQ(is, was) << "pixel (" << x << ", " << y << ") " << BgrText(is) << " for " << BgrText(was);
        continue;
      }
      // Every pixel of a cell takes that cell's one entry.
      const auto [entry, first] = cellEntries.emplace(CellOf(was), is);
      ASSERT_EQ(is, entry->second) << "pixel (" << x << ", " << y << ") " << BgrText(was) << " in a cell of "
                                   << BgrText(entry->second);
      colours.insert((is.r << 16) | (is.g << 8) | is.b);
    }
  }
  if (!c.exact) {
    EXPECT_LE(colours.size(), 256u);
  }
}

// Where the bands are cut depends on the picture alone.
TEST_P(GifWriterTest, SameBytesOnAnyNumberOfThreads) {
  const GifCase& c = GetParam();
  Raster24 picture(c.width, c.height);
  c.fill(picture);
  const QByteArray one = Gif(picture, 1);
  EXPECT_EQ(Gif(picture, 2), one);
  EXPECT_EQ(Gif(picture, 3), one);
}

INSTANTIATE_TEST_SUITE_P(Pictures, GifWriterTest, ::testing::ValuesIn(kGifCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Many more than 256 colours in exactly 256 cells: each cell gets an entry
// of its own, its pixels' mean, so no channel is off by more than a cell
// is wide.
TEST(GifPaletteTest, AtMost256CellsKeepEveryPixelWithinItsCell) {
  Raster24 picture(256, 16);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      std::uint8_t* p = picture.ScanLine(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(8 * (x % 16) + y % 8);
      p[1] = static_cast<std::uint8_t>(8 * (x / 16) + (x + y) % 8);
      p[2] = 128;
    }
  }
  const Raster24 back = Decoded(Gif(picture, 2));
  ASSERT_EQ(back.Width(), picture.Width());
  int worst = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int i = 0; i < 3 * picture.Width(); ++i) {
      worst = std::max(worst, std::abs(back.ScanLine(y)[i] - picture.ScanLine(y)[i]));
    }
  }
  EXPECT_LE(worst, 7);
  EXPECT_GT(worst, 0) << "more than 256 colours cannot all be kept";
}

// The sum of squared channel differences from giflib's median cut on the
// same picture, whose palette ours replaced.
TEST(GifPaletteTest, NoWorseThanGiflibsMedianCut) {
  Raster24 picture(256, 256);
  FillPhotoLike(picture);
  const int count = picture.Width() * picture.Height();
  std::vector<GifByteType> red(count), green(count), blue(count), indices(count);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const Bgr p = PixelAt(picture, x, y);
      blue[y * picture.Width() + x] = static_cast<GifByteType>(p.b);
      green[y * picture.Width() + x] = static_cast<GifByteType>(p.g);
      red[y * picture.Width() + x] = static_cast<GifByteType>(p.r);
    }
  }
  GifColorType palette[256] = {};
  int colours = 256;
  ASSERT_EQ(GifQuantizeBuffer(picture.Width(), picture.Height(), &colours, red.data(), green.data(), blue.data(),
                              indices.data(), palette),
            GIF_OK);
  const Raster24 back = Decoded(Gif(picture, 2));
  ASSERT_EQ(back.Height(), picture.Height());
  double theirs = 0, ours = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const Bgr p = PixelAt(picture, x, y);
      const GifColorType& t = palette[indices[y * picture.Width() + x]];
      const Bgr o = PixelAt(back, x, y);
      theirs += (p.b - t.Blue) * (p.b - t.Blue) + (p.g - t.Green) * (p.g - t.Green) + (p.r - t.Red) * (p.r - t.Red);
      ours += (p.b - o.b) * (p.b - o.b) + (p.g - o.g) * (p.g - o.g) + (p.r - o.r) * (p.r - o.r);
    }
  }
  EXPECT_LE(ours, theirs);
}

// The rows are told as each pass's bands are done, in order, up to twice
// the height; a stop ends the save while the other thread is busy, in
// either pass.
TEST(GifWriterProgressTest, RowsRiseBandByBandTwiceAndAStopEndsTheSave) {
  Raster24 picture(701, 203);
  FillNoise(picture);
  std::vector<int> told;
  Gif(picture, 2, [&told](int rows) {
    told.push_back(rows);
    return true;
  });
  ASSERT_EQ(told.size(), 16u);  // eight bands a pass
  for (std::size_t i = 1; i < told.size(); ++i) EXPECT_GT(told[i], told[i - 1]);
  EXPECT_EQ(told[7], 203);
  EXPECT_EQ(told.back(), 2 * 203);

  for (const int stopAt : {1, 9, 16}) {
    int calls = 0;
    EXPECT_THROW(Gif(picture, 2, [&calls, stopAt](int) { return ++calls < stopAt; }), EncodeStopped);
    EXPECT_EQ(calls, stopAt) << "told on after a stop";
  }
}

}  // namespace
}  // namespace morlinde::imageio
