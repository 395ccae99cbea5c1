// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG writer's file read back without libpng: its chunks and their
// checksums, one zlib stream across all IDAT chunks with its own checksum,
// and the filtered rows undone to the picture's pixels.  The same bytes on
// any number of threads; the toolkit reads the same pixels.
#include <zlib.h>

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>
#include <ostream>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "encoders.h"
#include "picture_files.h"

namespace morlinde::imageio {
namespace {

using testing::FillNoise;
using testing::FillPattern;

QByteArray Png(const Raster24& picture, int threads, const RowsDone& rowsDone = {}) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  WritePng(picture, buffer, rowsDone, threads);
  return buffer.data();
}

std::uint32_t Get32(const QByteArray& bytes, qsizetype at) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData() + at);
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Panels of flat colour that repeat across the picture, as in a chart:
// the stripes shrink so far that the full search runs too.
void FillPanels(Raster24& picture) {
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      std::uint8_t* p = picture.ScanLine(y) + 3 * x;
      const bool line = x % 90 == 0 || y % 40 == 0;
      const bool bar = (x % 90) > 20 && (x % 90) < 50 && (y % 40) > 40 - (x / 90 * 7) % 35;
      p[0] = line ? 0 : bar ? 200 : 255;
      p[1] = line ? 0 : bar ? 90 : 255;
      p[2] = line ? 0 : bar ? 30 : 250;
    }
  }
}

struct PngCase {
  const char* label;
  int width, height;
  std::function<void(Raster24&)> fill;
};

void PrintTo(const PngCase& row, std::ostream* os) { *os << row.label; }

// A stripe is at least a row and at most about 2 MB of filtered bytes, and
// even a small picture has eight; a stripe is primed with up to 32 KB of
// the rows before it.
const PngCase kPngCases[] = {
    {"one_pixel", 1, 1, FillPattern},
    {"one_row", 300, 1, FillPattern},
    {"one_column", 1, 77, FillPattern},
    {"fewer_rows_than_stripes", 41, 5, FillNoise},
    {"priming_reaches_back_past_the_stripe_before", 13, 3000, FillPattern},
    {"priming_cut_to_the_window", 700, 200, FillNoise},
    {"flat_panels", 700, 200, FillPanels},
    {"stripes_of_one_row", 400000, 9, FillPattern},
};

class PngWriterTest : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngWriterTest, ChunksZlibStreamAndRowsHoldThePicture) {
  const PngCase& c = GetParam();
  Raster24 picture(c.width, c.height);
  c.fill(picture);
  const QByteArray png = Png(picture, 2);

  ASSERT_TRUE(png.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)));
  std::vector<std::string> types;
  QByteArray ihdr, zlibStream;
  qsizetype at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = Get32(png, at);
    ASSERT_LE(at + 12 + static_cast<qsizetype>(length), png.size()) << "chunk " << types.size() << " runs past the end";
    const QByteArray typeAndData = png.mid(at + 4, 4 + length);
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(typeAndData.constData()), 4 + length);
    EXPECT_EQ(Get32(png, at + 8 + length), crc) << "CRC of chunk " << types.size();
    const std::string type = typeAndData.left(4).toStdString();
    if (type == "IHDR") ihdr = typeAndData.mid(4);
    if (type == "IDAT") zlibStream += typeAndData.mid(4);
    if (types.empty() || type != types.back()) types.push_back(type);
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size()) << "bytes after the last chunk";
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  ASSERT_EQ(ihdr.size(), 13);
  EXPECT_EQ(Get32(ihdr, 0), static_cast<std::uint32_t>(c.width));
  EXPECT_EQ(Get32(ihdr, 4), static_cast<std::uint32_t>(c.height));
  EXPECT_EQ(ihdr.mid(8), QByteArray("\x08\x02\x00\x00\x00", 5)) << "8-bit RGB, no interlace";

  // zlib checks the header and the Adler-32 at the end, and stops there.
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(c.width) + 1;
  std::vector<std::uint8_t> rows(rowBytes * c.height + 1);
  z_stream z{};
  ASSERT_EQ(inflateInit(&z), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(zlibStream.data());
  z.avail_in = static_cast<uInt>(zlibStream.size());
  z.next_out = rows.data();
  z.avail_out = static_cast<uInt>(rows.size());
  const int result = inflate(&z, Z_FINISH);
  const uLong produced = z.total_out;
  const uInt leftOver = z.avail_in;
  inflateEnd(&z);
  ASSERT_EQ(result, Z_STREAM_END) << (z.msg ? z.msg : "");
  EXPECT_EQ(leftOver, 0u) << "bytes after the zlib stream";
  ASSERT_EQ(produced, rowBytes * c.height);

  // The filters undone as the format defines them, compared with the
  // raster's blue, green, red.
  std::vector<std::uint8_t> up(rowBytes - 1, 0), cur(rowBytes - 1);
  for (int y = 0; y < c.height; ++y) {
    const std::uint8_t* line = rows.data() + rowBytes * y;
    const int filter = line[0];
    ASSERT_LE(filter, 4) << "row " << y;
    for (std::size_t i = 0; i < rowBytes - 1; ++i) {
      const int a = i >= 3 ? cur[i - 3] : 0, b = up[i], d = i >= 3 ? up[i - 3] : 0;
      int predicted = 0;
      if (filter == 1) predicted = a;
      if (filter == 2) predicted = b;
      if (filter == 3) predicted = (a + b) / 2;
      if (filter == 4) {
        const int p = a + b - d, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - d);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : d;
      }
      cur[i] = static_cast<std::uint8_t>(line[1 + i] + predicted);
    }
    const std::uint8_t* raster = picture.ScanLine(y);
    for (int x = 0; x < c.width; ++x) {
      const std::uint8_t* rgb = cur.data() + 3 * x;
      const std::uint8_t* bgr = raster + 3 * x;
      ASSERT_TRUE(rgb[0] == bgr[2] && rgb[1] == bgr[1] && rgb[2] == bgr[0])
          << "pixel (" << x << ", " << y << ") filter " << filter;
    }
    std::swap(up, cur);
  }
}

// Where the stripes are cut depends on the picture alone.
TEST_P(PngWriterTest, SameBytesOnAnyNumberOfThreads) {
  const PngCase& c = GetParam();
  Raster24 picture(c.width, c.height);
  c.fill(picture);
  const QByteArray one = Png(picture, 1);
  EXPECT_EQ(Png(picture, 2), one);
  EXPECT_EQ(Png(picture, 3), one);
}

TEST_P(PngWriterTest, TheToolkitReadsTheSamePixels) {
  const PngCase& c = GetParam();
  Raster24 picture(c.width, c.height);
  c.fill(picture);
  const QImage image = QImage::fromData(Png(picture, 2), "PNG");
  ASSERT_FALSE(image.isNull());
  ASSERT_EQ(image.size(), QSize(c.width, c.height));
  EXPECT_EQ(testing::MaxChannelDifference(picture, image), 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngWriterTest, ::testing::ValuesIn(kPngCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The rows are told as their stripes are written, in order, up to the
// height; a stop ends the save while the other thread is busy.
TEST(PngWriterProgressTest, RowsRiseStripeByStripeAndAStopEndsTheSave) {
  Raster24 picture(700, 200);
  FillNoise(picture);
  std::vector<int> told;
  Png(picture, 2, [&told](int rows) {
    told.push_back(rows);
    return true;
  });
  ASSERT_GE(told.size(), 8u);
  for (std::size_t i = 1; i < told.size(); ++i) EXPECT_GT(told[i], told[i - 1]);
  EXPECT_EQ(told.back(), 200);

  int calls = 0;
  EXPECT_THROW(Png(picture, 2, [&calls](int) { return ++calls < 2; }), EncodeStopped);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace morlinde::imageio
