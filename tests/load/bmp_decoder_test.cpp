// SPDX-License-Identifier: GPL-3.0-or-later
// The BMP decoder on files written byte by byte: every depth and coding
// against the toolkit's reader where the two should agree, the deliberate
// differences against values worked out by hand, the refusals with their
// reasons, and the bound on what is read.
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "byte_source.h"
#include "decoders.h"
#include "errors.h"
#include "load_picture.h"
#include "picture_files.h"
#include "picture_sink.h"

namespace morlinde::load {
namespace {

using imageio::PictureKind;
using imageio::testing::Bgr;
using imageio::testing::BgrText;
using imageio::testing::PixelAt;
using Bytes = std::vector<std::uint8_t>;

// ---- Files written by hand -------------------------------------------------

void Put16(Bytes& out, std::uint32_t v) {
  // Low byte first, as BMP stores its numbers; bits above the sixteenth are dropped, so 0x1234
  // becomes 34 12.
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Little-endian too. A negative side cast to unsigned keeps its two's complement bits, so a height
// of -2 is written as fe ff ff ff.
void Put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Values for the colour space field of 108- and 124-byte headers. Put32 writes them low byte
// first, so 'sRGB' lies in the file as the letters B, G, R, s.
constexpr std::uint32_t kCalibrated = 0;
constexpr std::uint32_t kSRgbTag = 0x73524742;      // 'sRGB'
constexpr std::uint32_t kWindowsTag = 0x57696e20;   // 'Win '
constexpr std::uint32_t kEmbeddedTag = 0x4d424544;  // 'MBED'

// A BMP file described field by field. Write() lays it out and checks nothing, so the refusal
// cases can describe contradictory headers. The defaults give one 24-bit pixel under a 40-byte
// header with no pixel bytes. Designated initialisers must follow the order of these members.
struct Bmp {
  // Picks the layout as well as the length: 12 means 16-bit sides and three-byte palette entries,
  // 52 and up (but not 64) has the masks inside, 108 and up adds the colour space, and 124 adds
  // the profile fields.
  int info_size = 40;
  int width = 1;
  // Negative for rows stored from the top down; Write() passes the sign on unchanged.
  int height = 1;
  int bits = 24;
  std::uint32_t compression = 0;
  // Written as given and not derived from the palette below, so a case can claim more entries than
  // it stores.
  std::uint32_t colours_used = 0;
  int planes = 1;
  // Red, green, blue (and alpha): inside a header of 52 bytes or more,
  // after a 40- or 64-byte one.
  std::vector<std::uint32_t> masks{};
  std::vector<std::uint32_t> palette{};  // 0xRRGGBB
  // The stored bytes, row padding or run codes included; nothing is added to them.
  Bytes pixels{};
  // Reaches the file only when the header has 108 bytes or more.
  std::uint32_t colour_space = kCalibrated;
  Bytes profile{};  // after the pixels, pointed at by a version-5 header
  // Replaces the computed offset in the file header. The pixels themselves stay where they are, so
  // the field can point somewhere wrong.
  std::optional<std::uint32_t> pixels_at{};

  // Builds the info header by itself first, because its running length serves as the field offset,
  // then puts the 14-byte file header in front and appends masks, palette, pixels and profile in
  // that order. The offsets computed here hold only while that order is kept.
  Bytes Write() const {
    Bytes info;
    Put32(info, static_cast<std::uint32_t>(info_size));
    if (info_size == 12) {
      // The 12-byte header has no room for compression or a colour count, so those two members are
      // ignored here.
      Put16(info, static_cast<std::uint32_t>(width));
      Put16(info, static_cast<std::uint32_t>(height));
      Put16(info, static_cast<std::uint32_t>(planes));
      Put16(info, static_cast<std::uint32_t>(bits));
    } else {
      Put32(info, static_cast<std::uint32_t>(width));
      Put32(info, static_cast<std::uint32_t>(height));
      Put16(info, static_cast<std::uint32_t>(planes));
      Put16(info, static_cast<std::uint32_t>(bits));
      Put32(info, compression);
      Put32(info, static_cast<std::uint32_t>(pixels.size()));
      // Horizontal and vertical resolution, in pixels per metre.
      Put32(info, 2835);
      Put32(info, 2835);
      Put32(info, colours_used);
      Put32(info, 0);
    }
    // A 64-byte header is longer than 52 bytes but has no mask fields, so it is treated like the
    // 40-byte one and its masks, if any, follow it.
    const bool masks_inside = info_size >= 52 && info_size != 64;
    if (masks_inside) {
      // The header is 40 bytes long here. A size of 52 stops after three masks (40, 44, 48) and a
      // size of 56 or more after four; masks the case left out are written as zero.
      for (std::size_t i = 0; i < 4 && info.size() < static_cast<std::size_t>(std::min(info_size, 56)); ++i) {
        Put32(info, i < masks.size() ? masks[i] : 0);
      }
    }
    if (info_size >= 108) {
      // Offset 56 of the header, reached because four masks were written just before.
      Put32(info, colour_space);
      while (info.size() < 108) Put32(info, 0);  // end points and gamma
    }
    // Only the 12-byte header goes with palette entries that lack the fourth byte.
    const std::size_t palette_entry = info_size == 12 ? 3 : 4;
    // Where the pixels really start. With a 40-byte header and four colours that is 14 + 40 + 16 =
    // 70; with three masks and no palette, 14 + 40 + 12 = 66.
    const std::size_t after_info = 14 + static_cast<std::size_t>(info_size) + (masks_inside ? 0 : 4 * masks.size()) +
                                   palette_entry * palette.size();
    const std::uint32_t data_at = pixels_at.value_or(static_cast<std::uint32_t>(after_info));
    if (info_size == 124) {
      Put32(info, 4);  // intent
      // The profile's offset counts from the start of the info header, not of the file, hence the
      // 14 taken off. For Version5() it is 138 + 12 - 14 = 136.
      Put32(info, profile.empty() ? 0 : static_cast<std::uint32_t>(after_info + pixels.size() - 14));
      Put32(info, static_cast<std::uint32_t>(profile.size()));
      Put32(info, 0);
    }
    while (info.size() < static_cast<std::size_t>(info_size)) info.push_back(0);

    Bytes file{'B', 'M'};
    // The true length of the file, even when pixels_at moves the data offset.
    Put32(file, static_cast<std::uint32_t>(after_info + pixels.size() + profile.size()));
    Put32(file, 0);
    Put32(file, data_at);
    file.insert(file.end(), info.begin(), info.end());
    // Outside the header the masks come directly after it, before the palette; as many are written
    // as the case gives.
    if (!masks_inside) {
      for (std::uint32_t m : masks) Put32(file, m);
    }
    for (std::uint32_t c : palette) {
      // The low byte of 0xRRGGBB is blue, so entries come out as blue, green, red.
      file.push_back(static_cast<std::uint8_t>(c));
      file.push_back(static_cast<std::uint8_t>(c >> 8));
      file.push_back(static_cast<std::uint8_t>(c >> 16));
      if (palette_entry == 4) file.push_back(0);
    }
    file.insert(file.end(), pixels.begin(), pixels.end());
    file.insert(file.end(), profile.begin(), profile.end());
    return file;
  }
};

// No byte occurs twice among the four, so a swapped channel or a wrong index shows up in any
// comparison. The constants kC0 to kC3 repeat these values and must change with them.
const std::vector<std::uint32_t> kFourColours = {0x112233, 0x445566, 0x778899, 0xaabbcc};

// Stored rows of 24-bit pixels given as blue, green, red triples, each row
// padded to 4 bytes.
Bytes Rows24(const std::vector<std::vector<Bgr>>& rows) {
  // The padding loop looks at the total length, which works because every earlier row already
  // ended on a multiple of 4. Three pixels take 9 bytes and get 3 of padding. Channel values
  // outside 0 to 255 keep only their low byte.
  Bytes out;
  for (const auto& row : rows) {
    for (const Bgr& p : row) {
      out.push_back(static_cast<std::uint8_t>(p.b));
      out.push_back(static_cast<std::uint8_t>(p.g));
      out.push_back(static_cast<std::uint8_t>(p.r));
    }
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

// Stored rows of 16- or 32-bit little-endian values, each padded to 4 bytes.
Bytes RowsOf(int bytes_each, const std::vector<std::vector<std::uint32_t>>& rows) {
  // Padded by total length as in Rows24: three 16-bit values take 6 bytes and get 2 more.
  Bytes out;
  for (const auto& row : rows) {
    for (std::uint32_t v : row) {
      for (int i = 0; i < bytes_each; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

QByteArray AsQt(const Bytes& bytes) {
  // This constructor copies the bytes, so the result does not depend on the vector's life.
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The quoted name turns up in the error text, where BmpRefusalTest looks for it.
LoadResult Decode(const Bytes& bytes) { return DecodeBytes(PictureKind::Bmp, bytes, "\"t.bmp\""); }

// Empty when the raster holds the toolkit's picture of the same bytes as
// the loader always took it: alpha laid onto white, anything else converted
// to blue, green, red by the toolkit.
std::string DifferenceFromToolkit(const Raster24& ours, const Bytes& bytes) {
  // Returns the first difference as text, so that a failed comparison with an empty string prints
  // the place and both colours. A file the toolkit rejects counts as a difference, not as
  // agreement.
  const QImage decoded = QImage::fromData(AsQt(bytes), "bmp");
  if (decoded.isNull()) return "the toolkit read nothing";
  if (decoded.width() != ours.Width() || decoded.height() != ours.Height()) {
    return "size " + std::to_string(ours.Width()) + "x" + std::to_string(ours.Height()) + " against " +
           std::to_string(decoded.width()) + "x" + std::to_string(decoded.height());
  }
  // Whether alpha matters is taken from the toolkit's own reading of the header. If it sees an
  // alpha channel, the pixels are laid onto white here; otherwise the fourth byte plays no part.
  const bool alpha = decoded.hasAlphaChannel();
  const QImage image = decoded.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      Bgr theirs{};
      if (alpha) {
        const QRgb q = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
        // Division rounded to nearest by the added 127. For channel 64 at alpha 128: (64 * 128 +
        // 255 * 127 + 127) / 255 = 40704 / 255, which gives 159. ARGB32 is not premultiplied, so
        // alpha is applied once.
        const auto onto_white = [a = qAlpha(q)](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
        theirs = {onto_white(qBlue(q)), onto_white(qGreen(q)), onto_white(qRed(q))};
      } else {
        const uchar* p = image.constScanLine(y) + 3 * x;
        theirs = {p[0], p[1], p[2]};
      }
      const Bgr mine = PixelAt(ours, x, y);
      if (mine != theirs) {
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): " + BgrText(mine) + " against " +
               BgrText(theirs);
      }
    }
  }
  return {};
}

// The file is built by a function when its test runs; the table holds only the recipe.
struct FileCase {
  const char* label;
  std::function<Bytes()> make;
};

// Makes gtest print the label instead of the raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.label; }

// ---- Where the toolkit's reader and ours agree -----------------------------

class BmpMatchesToolkitTest : public ::testing::TestWithParam<FileCase> {};

// Both readers get the same bytes, so these cases need no expected pixels. They leave out what the
// two treat differently; that is covered by kExpectedCases.
TEST_P(BmpMatchesToolkitTest, SameBlueGreenRed) {
  const Bytes bytes = GetParam().make();
  const LoadResult result = Decode(bytes);
  EXPECT_EQ(DifferenceFromToolkit(result.raster, bytes), "");
}

// A gradient in which each channel changes at its own rate, so shifted rows or columns and swapped
// channels show. At 64 by 64 the values leave the byte range and wrap in Rows24 (blue at x = 63 is
// 2530, stored as 226), which is harmless, since both readers see the stored bytes.
Bmp Pattern24(int width, int height, bool top_down) {
  std::vector<std::vector<Bgr>> rows(height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) rows[y].push_back({10 + 40 * x, 200 - 30 * y, 7 * x + 11 * y});
  }
  // Rows go into the file in the order built; the sign of the height alone decides whether the
  // first is the top or the bottom one.
  return {.width = width, .height = top_down ? -height : height, .bits = 24, .pixels = Rows24(rows)};
}

// A 32-bit row whose fourth bytes vary: opaque, half, clear, and 0x40.
Bytes AlphaRow32() { return RowsOf(4, {{0xff102030, 0x80405060, 0x00708090, 0x40a0b0c0}}); }

const FileCase kToolkitCases[] = {
    {"bits_1_padded_rows",
     [] {
       // Ten pixels need two bytes, and two more pad the row. The first stored row, a5 40, reads
       // as 1010010101, highest bit first.
       return Bmp{.width = 10,
                  .height = 3,
                  .bits = 1,
                  .palette = {0x000000, 0xffeedd},
                  .pixels = {0xa5, 0x40, 0, 0, 0x0f, 0xc0, 0, 0, 0xff, 0x00, 0, 0}}
           .Write();
     }},
    {"bits_1_one_colour_palette",
     [] {
       // The bits 0, 1, 0 make the middle pixel use index 1, which the one-entry palette does not
       // have.
       return Bmp{
           .width = 3, .height = 1, .bits = 1, .colours_used = 1, .palette = {0x203040}, .pixels = {0x40, 0, 0, 0}}
           .Write();
     }},
    {"bits_4_sixteen_colours",
     [] {
       std::vector<std::uint32_t> palette;
       // No channel carries into the next: the largest entry, for 15, is 0xe1c3a5. All sixteen
       // differ in every channel.
       for (std::uint32_t i = 0; i < 16; ++i) palette.push_back(i * 0x0f0d0b);
       // Five pixels fill two and a half bytes, so the low half of the third byte is unused and
       // must not turn into a sixth pixel.
       return Bmp{
           .width = 5, .height = 2, .bits = 4, .palette = palette, .pixels = {0x01, 0x23, 0x40, 0, 0xfe, 0xdc, 0xb0, 0}}
           .Write();
     }},
    {"bits_8_index_past_the_palette_is_black",
     [] {
       // Indices 5, 255 and 3 lie past the three entries, and each row of 5 is padded to 8 bytes.
       return Bmp{.width = 5,
                  .height = 2,
                  .bits = 8,
                  .colours_used = 3,
                  .palette = {0x112233, 0x445566, 0x778899},
                  .pixels = {0, 1, 2, 5, 0, 0, 0, 0, 255, 2, 1, 0, 3, 0, 0, 0}}
           .Write();
     }},
    {"bits_8_top_down",
     [] {
       return Bmp{.width = 3,
                  .height = -2,
                  .bits = 8,
                  .colours_used = 4,
                  .palette = kFourColours,
                  .pixels = {0, 1, 2, 0, 3, 2, 1, 0}}
           .Write();
     }},
    {"bits_8_offset_inside_the_headers",
     [] {
       // The offset field says 0 while the pixels lie at 14 + 40 + 2 * 4 = 62.
       return Bmp{.width = 2,
                  .height = 1,
                  .bits = 8,
                  .colours_used = 2,
                  .palette = {0x010203, 0xa0b0c0},
                  .pixels = {1, 0, 0, 0},
                  .pixels_at = 0}
           .Write();
     }},
    {"os2_header_three_byte_palette",
     [] {
       // With two entries of three bytes the pixels start at 14 + 12 + 6 = 32; taking four-byte
       // entries would shift both the colours and the rows.
       return Bmp{.info_size = 12,
                  .width = 4,
                  .height = 2,
                  .bits = 1,
                  .palette = {0x203040, 0xc0b0a0},
                  .pixels = {0x50, 0, 0, 0, 0xa0, 0, 0, 0}}
           .Write();
     }},
    {"bits_24_bottom_up", [] { return Pattern24(3, 4, false).Write(); }},
    {"bits_24_top_down", [] { return Pattern24(3, 4, true).Write(); }},
    {"bits_24_os2_64_byte_header",
     [] {
       // Only the header grows; Write() fills the bytes past the first 40 with zeros.
       Bmp bmp = Pattern24(2, 2, false);
       bmp.info_size = 64;
       return bmp.Write();
     }},
    {"bits_32_plain_alpha_byte_ignored", [] { return Bmp{.width = 4, .bits = 32, .pixels = AlphaRow32()}.Write(); }},
    {"bits_32_plain_v4_alpha_mask_counts",
     [] {
       // Compression is 0 here, yet the alpha mask in the header makes the fourth bytes count,
       // unlike the same row under a 40-byte header.
       return Bmp{.info_size = 108,
                  .width = 4,
                  .bits = 32,
                  .masks = {0xff0000, 0xff00, 0xff, 0xff000000},
                  .pixels = AlphaRow32()}
           .Write();
     }},
    {"bits_32_plain_v5_without_alpha_mask",
     [] {
       return Bmp{
           .info_size = 124, .width = 4, .bits = 32, .masks = {0xff0000, 0xff00, 0xff, 0}, .pixels = AlphaRow32()}
           .Write();
     }},
    {"bits_32_bit_fields_in_another_order",
     [] {
       // Red is in the lowest byte and blue in the third, the reverse of the usual order, so
       // 0xff102030 has red 0x30 and blue 0x10.
       return Bmp{.width = 4, .bits = 32, .compression = 3, .masks = {0xff, 0xff00, 0xff0000}, .pixels = AlphaRow32()}
           .Write();
     }},
    {"bits_32_bit_fields_v4_alpha",
     [] {
       return Bmp{.info_size = 108,
                  .width = 4,
                  .bits = 32,
                  .compression = 3,
                  .masks = {0xff0000, 0xff00, 0xff, 0xff000000},
                  .pixels = AlphaRow32()}
           .Write();
     }},
    {"rle8_every_pixel_painted",
     [] {
       // The bottom row is two runs, 1 1 3 3; the top row is four indices stored as they are, 3 2
       // 1 0. Four is even, so no padding byte follows them.
       return Bmp{.width = 4,
                  .height = 2,
                  .bits = 8,
                  .compression = 1,
                  .colours_used = 4,
                  .palette = kFourColours,
                  .pixels = {2, 1, 2, 3, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0, 1}}
           .Write();
     }},
    {"rle4_every_pixel_painted",
     [] {
       // The run of 5 alternates the two halves of 0x12, giving 1 2 1 2 1. The five stored indices
       // 3 0 2 1 3 take three bytes, so a zero pads them to an even count.
       return Bmp{.width = 5,
                  .height = 2,
                  .bits = 4,
                  .compression = 2,
                  .colours_used = 4,
                  .palette = kFourColours,
                  .pixels = {5, 0x12, 0, 0, 0, 5, 0x30, 0x21, 0x30, 0, 0, 1}}
           .Write();
     }},
};

// The labels become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, BmpMatchesToolkitTest, ::testing::ValuesIn(kToolkitCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Pixels worked out by hand ---------------------------------------------

struct ExpectedCase {
  const char* label;
  std::function<Bytes()> make;
  // Top row first whichever way the file stores them. There must be at least one row, since the
  // test takes the width from rows[0].
  std::vector<std::vector<Bgr>> rows;  // the raster, top row first
};

void PrintTo(const ExpectedCase& c, std::ostream* os) { *os << c.label; }

class BmpPixelsTest : public ::testing::TestWithParam<ExpectedCase> {};

TEST_P(BmpPixelsTest, RasterIsAsWorkedOut) {
  const ExpectedCase& c = GetParam();
  const LoadResult result = Decode(c.make());
  // Asserted, not expected: the loops below index c.rows by the raster's size, so a wrong size has
  // to end the test first.
  ASSERT_EQ(result.raster.Height(), static_cast<int>(c.rows.size()));
  ASSERT_EQ(result.raster.Width(), static_cast<int>(c.rows[0].size()));
  for (int y = 0; y < result.raster.Height(); ++y) {
    for (int x = 0; x < result.raster.Width(); ++x) {
      EXPECT_EQ(PixelAt(result.raster, x, y), c.rows[y][x])
          << "at (" << x << ", " << y << "): " << BgrText(PixelAt(result.raster, x, y));
    }
  }
}

constexpr Bgr kWhite{255, 255, 255};
constexpr Bgr kBlack{0, 0, 0};
// kFourColours as blue, green, red.
constexpr Bgr kC0{0x33, 0x22, 0x11};
constexpr Bgr kC1{0x66, 0x55, 0x44};
constexpr Bgr kC2{0x99, 0x88, 0x77};
constexpr Bgr kC3{0xcc, 0xbb, 0xaa};

// Channels of n bits reach 255 at full scale: v * 255 / (2^n - 1), rounded.
// 5 bits: 1 -> 8, 16 -> 132; 6 bits: 1 -> 4, 32 -> 130; 10 bits: 512 -> 128.
const ExpectedCase kExpectedCases[] = {
    {"bits_16_plain_555_white_is_255",
     [] {
       // 0x4210 has the top bit of each 5-bit field set, so every channel is 16 and 16 * 255 / 31
       // = 131.6 rounds to 132.
       return Bmp{.width = 4, .bits = 16, .pixels = RowsOf(2, {{0x7fff, 0x0001, 0x4210, 0x7c00}})}.Write();
     },
     {{kWhite, {8, 0, 0}, {132, 132, 132}, {0, 0, 255}}}},
    {"bits_16_bit_fields_565_white_is_255",
     [] {
       // 0x8410 splits into 16, 32 and 16. Green has six bits, so its 32 becomes 32 * 255 / 63 =
       // 129.5, rounded to 130, while the others give 132.
       return Bmp{.width = 4,
                  .bits = 16,
                  .compression = 3,
                  .masks = {0xf800, 0x07e0, 0x001f},
                  .pixels = RowsOf(2, {{0xffff, 0x0020, 0x8410, 0x0000}})}
           .Write();
     },
     {{kWhite, {0, 4, 0}, {132, 130, 132}, kBlack}}},
    {"bits_16_bit_fields_555_white_is_255",
     [] {
       // A 56-byte header keeps four masks inside; the zero in the last place means there is no
       // alpha.
       return Bmp{.info_size = 56,
                  .width = 2,
                  .bits = 16,
                  .compression = 3,
                  .masks = {0x7c00, 0x03e0, 0x001f, 0},
                  .pixels = RowsOf(2, {{0x7fff, 0x03e0}})}
           .Write();
     },
     {{kWhite, {0, 255, 0}}}},
    {"bits_16_v4_one_bit_alpha",
     [] {
       // Both pixels are full blue. The first has its alpha bit clear and vanishes into the white;
       // the second has it set and stays blue.
       return Bmp{.info_size = 108,
                  .width = 2,
                  .bits = 16,
                  .compression = 3,
                  .masks = {0x7c00, 0x03e0, 0x001f, 0x8000},
                  .pixels = RowsOf(2, {{0x001f, 0x801f}})}
           .Write();
     },
     {{kWhite, {255, 0, 0}}}},
    {"bits_32_ten_bit_fields",
     [] {
       // The second pixel holds red 512, green 1 and blue 512. Green comes to 255 / 1023, about
       // 0.25, and rounds to 0.
       return Bmp{.width = 2,
                  .bits = 32,
                  .compression = 3,
                  .masks = {0x3ff00000, 0x000ffc00, 0x000003ff},
                  .pixels = RowsOf(4, {{0x3fffffff, 0x20000000 | (1u << 10) | 512}})}
           .Write();
     },
     {{kWhite, {128, 0, 128}}}},
    {"bits_32_alpha_bit_fields",
     [] {
       // Compression 6 puts four masks after a 40-byte header instead of three, so the pixels
       // start at 14 + 40 + 16 = 70. Treating it like compression 3 would read the alpha mask as a
       // pixel.
       return Bmp{.width = 3,
                  .bits = 32,
                  .compression = 6,
                  .masks = {0xff0000, 0xff00, 0xff, 0xff000000},
                  .pixels = RowsOf(4, {{0x00000000, 0xff0000ff, 0x80000000}})}
           .Write();
     },
     // Half-transparent black on white: (255 * 127 + 127) / 255.
     {{kWhite, {255, 0, 0}, {127, 127, 127}}}},
    {"rle8_delta_and_row_ends_leave_entry_0",
     [] {
       // Bottom row: two of 1, then a move 1 right and 1 up; one of 2; end
       // of row; three of 1 on the top row; end of picture.
       return Bmp{.width = 5,
                  .height = 3,
                  .bits = 8,
                  .compression = 1,
                  .colours_used = 4,
                  .palette = kFourColours,
                  .pixels = {2, 1, 0, 2, 1, 1, 1, 2, 0, 0, 3, 1, 0, 1}}
           .Write();
     },
     {{kC1, kC1, kC1, kC0, kC0}, {kC0, kC0, kC0, kC2, kC0}, {kC1, kC1, kC0, kC0, kC0}}},
    {"rle8_top_down_is_turned_over",
     [] {
       // The same runs as in the case above with the height negated, so the same rows are expected
       // in the opposite order.
       return Bmp{.width = 5,
                  .height = -3,
                  .bits = 8,
                  .compression = 1,
                  .colours_used = 4,
                  .palette = kFourColours,
                  .pixels = {2, 1, 0, 2, 1, 1, 1, 2, 0, 0, 3, 1, 0, 1}}
           .Write();
     },
     {{kC1, kC1, kC0, kC0, kC0}, {kC0, kC0, kC0, kC2, kC0}, {kC1, kC1, kC1, kC0, kC0}}},
    {"rle8_delta_past_the_top_stops_at_it",
     [] {
       // The move is 1 right and 9 up from the bottom of three rows. It ends on the top row, still
       // one column in, where the run of two is painted.
       return Bmp{.width = 4,
                  .height = 3,
                  .bits = 8,
                  .compression = 1,
                  .colours_used = 4,
                  .palette = kFourColours,
                  .pixels = {0, 2, 1, 9, 2, 3, 0, 1}}
           .Write();
     },
     {{kC0, kC3, kC3, kC0}, {kC0, kC0, kC0, kC0}, {kC0, kC0, kC0, kC0}}},
    {"rle8_long_run_spills_into_the_row_below",
     [] {
       // 4 wide, so the toolkit's rows have no padding: a run of 6 on the
       // middle row goes on over the first two pixels of the bottom row.
       return Bmp{.width = 4,
                  .height = 3,
                  .bits = 8,
                  .compression = 1,
                  .colours_used = 4,
                  .palette = kFourColours,
                  .pixels = {4, 1, 0, 0, 6, 2, 0, 1}}
           .Write();
     },
     {{kC0, kC0, kC0, kC0}, {kC2, kC2, kC2, kC2}, {kC2, kC2, kC1, kC1}}},
    {"rle8_run_cut_at_the_end_of_the_bottom_row",
     [] {
       // The run of 9 fills the four pixels of the bottom row and the rest is dropped. The next
       // run, two of 2, finds no room either; after the row end a single 3 starts the top row.
       return Bmp{.width = 4,
                  .height = 2,
                  .bits = 8,
                  .compression = 1,
                  .colours_used = 4,
                  .palette = kFourColours,
                  .pixels = {9, 1, 2, 2, 0, 0, 1, 3, 0, 1}}
           .Write();
     },
     {{kC3, kC0, kC0, kC0}, {kC1, kC1, kC1, kC1}}},
    {"rle8_odd_absolute_run_is_padded",
     [] {
       // The zero after 1, 2, 1 is padding to an even count. If it were not skipped, it would pair
       // with the next 2 and be read as a move instead of a run.
       return Bmp{.width = 5,
                  .height = 1,
                  .bits = 8,
                  .compression = 1,
                  .colours_used = 4,
                  .palette = kFourColours,
                  .pixels = {0, 3, 1, 2, 1, 0, 2, 2, 0, 1}}
           .Write();
     },
     {{kC1, kC2, kC1, kC2, kC2}}},
    {"rle4_delta_and_row_ends",
     [] {
       // Bottom row: 3 of 1,2 alternating; row end; a move 2 right; 3
       // stored as they are (3, 2, 1) with padding; end of picture.
       return Bmp{.width = 6,
                  .height = 2,
                  .bits = 4,
                  .compression = 2,
                  .colours_used = 4,
                  .palette = kFourColours,
                  .pixels = {3, 0x12, 0, 0, 0, 2, 2, 0, 0, 3, 0x32, 0x10, 0, 1}}
           .Write();
     },
     {{kC0, kC0, kC3, kC2, kC1, kC0}, {kC1, kC2, kC1, kC0, kC0, kC0}}},
    {"bits_8_short_file_keeps_the_row_it_ends_in",
     [] {
       // Six bytes are one whole row and half of the next. The half row keeps its two pixels, and
       // everything missing shows palette entry 0.
       return Bmp{
           .width = 4, .height = 3, .bits = 8, .colours_used = 4, .palette = kFourColours, .pixels = {1, 2, 3, 1, 3, 2}}
           .Write();
     },
     {{kC0, kC0, kC0, kC0}, {kC3, kC2, kC0, kC0}, {kC1, kC2, kC3, kC1}}},
    {"bits_4_short_file_row_not_taken",
     [] {
       // Here a row takes 4 bytes and the second has just one, 0x33. Unlike at 8 bits, the partial
       // row is dropped whole, so its pixels are entry 0 and not entry 3.
       return Bmp{.width = 4,
                  .height = 2,
                  .bits = 4,
                  .colours_used = 4,
                  .palette = kFourColours,
                  .pixels = {0x12, 0x31, 0, 0, 0x33}}
           .Write();
     },
     {{kC0, kC0, kC0, kC0}, {kC1, kC2, kC3, kC1}}},
    {"bits_24_short_file_is_black_where_rows_are_missing",
     [] {
       // Two pixels take 6 bytes, padded to 8. The 5 bytes left of the second row hold one whole
       // pixel, which is not expected to appear.
       Bmp bmp = Pattern24(2, 3, true);
       bmp.pixels.resize(8 + 5);  // one whole row and part of the next
       return bmp.Write();
     },
     {{{10, 200, 0}, {50, 200, 7}}, {kBlack, kBlack}, {kBlack, kBlack}}},
};

INSTANTIATE_TEST_SUITE_P(Files, BmpPixelsTest, ::testing::ValuesIn(kExpectedCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Colour profiles of version-5 headers ----------------------------------

// A profile with sRGB's primaries and white but a plain gamma 1.8 curve.
Bytes Gamma18Profile() {
  // Built with lcms2 when a test asks for it, so no profile has to be kept on disk.
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  // The first call, without a buffer, only reports the size; the second fills the vector made to
  // that size.
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  // Freed once, because the three entries of curves are the same pointer.
  cmsFreeToneCurve(curve);
  return bytes;
}

// The pixels through lcms2 from the profile into sRGB, as the sink converts.
Bytes IntoSRgb(const Bytes& profile, const Bytes& bgr) {
  // The caller compares the result byte for byte with the decoder's, so the intent and flags below
  // have to stay the same as the sink's: either can change the rounding.
  cmsHPROFILE input = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  cmsHPROFILE output = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform =
      cmsCreateTransform(input, TYPE_BGR_8, output, TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);
  Bytes out(bgr.size());
  // lcms2 counts pixels, not bytes, so the 9 bytes of kProfilePixels are passed as 3.
  cmsDoTransform(transform, bgr.data(), out.data(), static_cast<cmsUInt32Number>(bgr.size() / 3));
  cmsDeleteTransform(transform);
  cmsCloseProfile(output);
  cmsCloseProfile(input);
  return out;
}

// The pixels of Version5() as blue, green, red without the row padding. The two lists must be
// changed together.
const Bytes kProfilePixels = {40, 90, 160, 200, 120, 30, 128, 128, 128};

// The profile is put in whatever the tag says, so that the tests can tell a decoder that obeys the
// tag from one that follows the offset alone. The 9 pixel bytes are padded to 12 and the profile
// comes last.
Bmp Version5(std::uint32_t colour_space) {
  return {.info_size = 124,
          .width = 3,
          .bits = 24,
          .masks = {0xff0000, 0xff00, 0xff, 0},
          .pixels = Rows24({{{40, 90, 160}, {200, 120, 30}, {128, 128, 128}}}),
          .colour_space = colour_space,
          .profile = Gamma18Profile()};
}

// Three bytes for each pixel and no more, leaving out whatever may follow the row in the raster's
// memory.
Bytes RowBytes(const Raster24& raster, int y) {
  return Bytes(raster.ScanLine(y), raster.ScanLine(y) + 3 * raster.Width());
}

TEST(BmpProfileTest, EmbeddedProfileIsConvertedToSRgb) {
  const Bytes profile = Gamma18Profile();
  const Bytes expected = IntoSRgb(profile, kProfilePixels);
  // Without this, a decoder that ignored the profile would pass whenever the conversion happened
  // to leave the pixels alone.
  ASSERT_NE(expected, kProfilePixels);  // the profile does change these colours
  const LoadResult result = Decode(Version5(kEmbeddedTag).Write());
  EXPECT_EQ(RowBytes(result.raster, 0), expected);
}

struct NamedSpaceCase {
  const char* label;
  std::uint32_t colour_space;
  // What the decoder should tell the sink. For the calibrated case it is false, and the pixels
  // still have to come through unchanged.
  bool srgb;
};

void PrintTo(const NamedSpaceCase& c, std::ostream* os) { *os << c.label; }

class BmpNamedSpaceTest : public ::testing::TestWithParam<NamedSpaceCase> {};

// The profile the header points at counts only under the embedded tag.
TEST_P(BmpNamedSpaceTest, PixelsStayAsStored) {
  const Bytes bytes = Version5(GetParam().colour_space).Write();
  // Goes to DecodeBmp directly instead of through Decode(), because the format handed to the sink
  // is checked as well as the pixels.
  MemorySource source(bytes);
  PictureSink sink(LoadControl{});
  DecodeBmp(source, sink);
  EXPECT_EQ(sink.Format().colour.srgb, GetParam().srgb);
  EXPECT_TRUE(sink.Format().colour.icc.empty());
  const LoadResult result = sink.Finish();
  EXPECT_EQ(RowBytes(result.raster, 0), kProfilePixels);
}

const NamedSpaceCase kNamedSpaceCases[] = {
    {"srgb", kSRgbTag, true},
    {"windows_space", kWindowsTag, true},
    {"calibrated", kCalibrated, false},
};

INSTANTIATE_TEST_SUITE_P(Spaces, BmpNamedSpaceTest, ::testing::ValuesIn(kNamedSpaceCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(BmpProfileTest, ProfileOutsideTheFileIsIgnored) {
  Bytes bytes = Version5(kEmbeddedTag).Write();
  // The profile is the last thing in the file, so the cut leaves the pixels whole while the header
  // still declares the full size. The picture must then decode as if it had no profile.
  bytes.resize(bytes.size() - 10);  // the profile's end is cut off
  const LoadResult result = Decode(bytes);
  EXPECT_EQ(RowBytes(result.raster, 0), kProfilePixels);
}

// ---- Refusals ----------------------------------------------------------------

struct RefusalCase {
  const char* label;
  std::function<Bytes()> make;
  // Text expected somewhere in the message, besides the common opening that the test checks for
  // every case.
  const char* reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class BmpRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BmpRefusalTest, SaysWhy) {
  const RefusalCase& c = GetParam();
  try {
    Decode(c.make());
    // FAIL records the failure and returns, so the handler below does not swallow it. An exception
    // of another type is not caught here, and gtest reports that as a failure too.
    FAIL() << "no error";
  } catch (const platform::PlatformError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("Cannot decode \"t.bmp\" as a BMP picture: "), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
}

// Overwrites the size field directly after the 14-byte file header and leaves the rest alone, so
// the header claims a length that Write() would not lay out. The file must have at least 18 bytes.
Bytes WithInfoSize(Bytes bytes, std::uint32_t size) {
  Bytes field;
  Put32(field, size);
  std::copy(field.begin(), field.end(), bytes.begin() + 14);
  return bytes;
}

const RefusalCase kRefusalCases[] = {
    {"png_signature", [] { return Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; },
     "not a BMP file"},
    {"one_byte", [] { return Bytes{'B'}; }, "not a BMP file"},
    {"file_header_only", [] { return Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40}; },
     "the header is cut short"},
    {"unknown_header_length", [] { return WithInfoSize(Pattern24(2, 2, false).Write(), 85); },
     "the header has an unknown length (85 bytes)"},
    {"header_longer_than_the_file",
     [] {
       Bytes bytes = Bmp{.info_size = 124}.Write();
       // The header would end at 14 + 124 = 138; the size field survives the cut, the header it
       // announces does not.
       bytes.resize(60);
       return bytes;
     },
     "the header is cut short"},
    {"pixels_past_the_end",
     [] {
       // The whole file is 14 + 40 + 4 = 58 bytes.
       return Bmp{.pixels = {1, 2, 3, 0}, .pixels_at = 1000}.Write();
     },
     "the pixel data starts past the end of the file"},
    {"uncompressed_rows_far_too_few",
     [] {
       Bmp bmp{.width = 31, .height = 8400000};
       // Brings the file to 2048 bytes. A row of 31 pixels takes 93 bytes, padded to 96, so the
       // rows would need 806400000.
       bmp.pixels.assign(2048 - 54, 0x40);
       return bmp.Write();
     },
     "far too short for the 31x8400000 pixels"},
    {"runs_far_too_few",
     [] {
       // The two runs could paint 510 pixels at most, where the header claims 4 * 3997698 =
       // 15990792. Runs can legitimately be much shorter than the picture, so this needs a bound
       // of its own, apart from the one for plain rows.
       return Bmp{.width = 4,
                  .height = 3997698,
                  .bits = 8,
                  .compression = 1,
                  .colours_used = 2,
                  .palette = {0, 0xffffff},
                  .pixels = {255, 0, 255, 0, 0, 0, 0, 1}}
           .Write();
     },
     "far too short"},
    {"too_large", [] { return Bmp{.width = 20000, .height = -20000, .pixels = Bytes(4096, 0)}.Write(); }, "too large"},
    {"zero_width",
     [] {
       return Bmp{.width = 0, .pixels = {0, 0, 0, 0}}.Write();
     },
     "no pixels"},
    {"negative_width",
     [] {
       // Only the height may be negative; a negative width does not mean a mirrored picture.
       return Bmp{.width = -3, .pixels = {0, 0, 0, 0}}.Write();
     },
     "no pixels"},
    {"two_bits",
     [] {
       return Bmp{.width = 4, .bits = 2, .pixels = {0, 0, 0, 0}}.Write();
     },
     "2 bits each"},
    {"three_planes",
     [] {
       return Bmp{.planes = 3, .pixels = {0, 0, 0, 0}}.Write();
     },
     "3 colour planes"},
    {"runs_of_24_bits",
     [] {
       // Compression 1 is the run-length coding for 8 bits, while the depth is left at the default
       // of 24.
       return Bmp{.compression = 1, .pixels = {0, 0, 0, 0}}.Write();
     },
     "compression 1 with 24 bits"},
    {"jpeg_inside",
     [] {
       return Bmp{.compression = 4, .pixels = {0, 0, 0, 0}}.Write();
     },
     "compression 4"},
    {"palette_too_large",
     [] {
       // The file also holds just two entries. The expected reason is the count, so that has to be
       // checked before the entries are read.
       return Bmp{.bits = 8, .colours_used = 300, .palette = {0, 0}, .pixels = {0, 0, 0, 0}}.Write();
     },
     "the palette has 300 colours (at most 256)"},
    {"palette_cut_short",
     [] {
       // A colour count of 0 at 8 bits stands for all 256 entries, 1024 bytes, of which 12 are
       // present.
       return Bmp{.bits = 8, .palette = {0, 0, 0}}.Write();
     },
     "the palette is cut short"},
    {"palette_reaching_the_end",
     [] {
       // The palette is complete, 14 + 40 + 8 = 62 bytes, and the file stops exactly there, so
       // this is a different refusal from a short palette.
       return Bmp{.bits = 1, .palette = {0, 0xffffff}}.Write();
     },
     "the file ends before its pixels"},
    {"nothing_after_the_header", [] { return Bmp{}.Write(); }, "the file ends before its pixels"},
    {"masks_cut_short",
     [] {
       Bytes bytes = Bmp{.bits = 32, .compression = 3}.Write();
       // Three masks need 12 bytes and 5 are there.
       bytes.insert(bytes.end(), {0, 0, 0xff, 0, 0});
       return bytes;
     },
     "the colour masks are cut short"},
    {"run_of_stored_indices_cut_short",
     [] {
       // The escape promises four stored indices and the data ends after two. Unlike a short
       // uncompressed file, this is refused, not filled in.
       return Bmp{.width = 5,
                  .height = 2,
                  .bits = 8,
                  .compression = 1,
                  .colours_used = 2,
                  .palette = {0, 0xffffff},
                  .pixels = {0, 4, 1, 0}}
           .Write();
     },
     "the run-length data ends inside a run"},
};

INSTANTIATE_TEST_SUITE_P(Files, BmpRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The inputs the fuzzers found slow are refused, not decoded.
TEST(BmpFuzzRegressionTest, SlowInputsAreRefused) {
  // Counts the files tried, so that a directory without any BMP inputs fails the test instead of
  // passing it unseen.
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(MORLINDE_FUZZ_REGRESSIONS)) {
    const std::string name = entry.path().filename().string();
    // Searching backwards from position 0 matches only at the start of the name, so inputs for
    // other formats are skipped.
    if (name.rfind("bmp-", 0) != 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_THROW(Decode(bytes), platform::PlatformError) << name;
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

// ---- Reading no further than the picture -----------------------------------

// The file's bytes followed by gigabytes of zeros, counting what is read.
class LongTailSource final : public ByteSource {
 public:
  // 6 GiB, more than 32 bits can count. The tail is made up in Read(), so it takes no memory, and
  // a decoder that read to the end would far exceed the test's bound.
  static constexpr std::uint64_t kSize = 6ULL << 30;
  // Keeps a reference and no copy, so the vector must outlive the source; do not pass a temporary.
  explicit LongTailSource(const Bytes& head) : head_(head) {}
  std::uint64_t Size() const override { return kSize; }
  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // Also keeps the subtraction below from wrapping round when the offset lies past the end.
    if (offset >= kSize) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), kSize - offset));
    for (std::size_t i = 0; i < n; ++i) out[i] = offset + i < head_.size() ? head_[offset + i] : 0;
    // Adds up every read, so bytes fetched twice count twice; it is a measure of work and not of
    // how far the reading went.
    read_ += n;
    return n;
  }
  std::uint64_t BytesRead() const { return read_; }

 private:
  const Bytes& head_;
  std::uint64_t read_ = 0;
};

class BmpLongTailTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(BmpLongTailTest, ReadsOnlyWhatThePictureNeeds) {
  const Bytes bytes = GetParam().make();
  LongTailSource source(bytes);
  PictureSink sink(LoadControl{});
  DecodeBmp(source, sink);
  const LoadResult result = sink.Finish();
  EXPECT_EQ(result.raster.Width(), 64);
  // The headers, the rows, and at most one piece of the stream past its end.
  EXPECT_LE(source.BytesRead(), 2 * bytes.size() + SourceCursor::kPieceBytes);
  // The toolkit is given the file without its tail, so the zeros must not have changed the picture
  // either.
  EXPECT_EQ(DifferenceFromToolkit(result.raster, bytes), "");
}

Bytes Runs64(bool end_code) {
  Bytes runs;
  for (int y = 0; y < 64; ++y) {
    // One run fills a whole row, followed by the code for the end of the row; the index cycles
    // through the four colours from the bottom row up.
    runs.insert(runs.end(), {64, static_cast<std::uint8_t>(y % 4), 0, 0});
  }
  // Without the end code, the zeros of the long tail go on reading as row ends. The decoder then
  // has to stop because the last row is done, or it would run through gigabytes.
  if (end_code) runs.insert(runs.end(), {0, 1});
  return Bmp{.width = 64,
             .height = 64,
             .bits = 8,
             .compression = 1,
             .colours_used = 4,
             .palette = kFourColours,
             .pixels = runs}
      .Write();
}

const FileCase kLongTailCases[] = {
    {"bottom_up_rows", [] { return Pattern24(64, 64, false).Write(); }},
    {"top_down_rows", [] { return Pattern24(64, 64, true).Write(); }},
    {"runs_with_end_code", [] { return Runs64(true); }},
    {"runs_ending_with_the_last_row", [] { return Runs64(false); }},
};

INSTANTIATE_TEST_SUITE_P(Files, BmpLongTailTest, ::testing::ValuesIn(kLongTailCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morlinde::load
