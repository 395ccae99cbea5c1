#include <QByteArray>
#include <QColorSpace>
#include <QImage>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "decode_limits.h"
#include "decoders.h"
#include "loader.h"
#include "picture_files.h"
#include "png_decoder.h"
#include "png_layout.h"
#include "raster24.h"

namespace morlinde::imageio {
namespace {

// ---- A small PNG writer of our own, independent of libpng -------------------

enum ColourType { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

int ChannelsOf(int colour_type) {
  switch (colour_type) {
    case kRgb:
      return 3;
    case kGreyAlpha:
      return 2;
    case kRgba:
      return 4;
    default:
      return 1;
  }
}

// Samples row by row, channel by channel, each within the bit depth.
struct RawPng {
  int width = 0;
  int height = 0;
  int colour_type = kRgb;
  int bit_depth = 8;
  std::vector<std::uint16_t> samples;

  std::uint16_t At(int x, int y, int c) const {
    return samples[(static_cast<std::size_t>(y) * width + x) * ChannelsOf(colour_type) + c];
  }
};

void AppendBe32(QByteArray& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xff));
}

QByteArray Chunk(const char* type, const QByteArray& data) {
  QByteArray chunk;
  AppendBe32(chunk, static_cast<std::uint32_t>(data.size()));
  const QByteArray body = QByteArray(type, 4) + data;
  chunk.append(body);
  AppendBe32(chunk, static_cast<std::uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))));
  return chunk;
}

QByteArray Deflate(const QByteArray& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  QByteArray packed(static_cast<qsizetype>(size), '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
            static_cast<uLong>(raw.size()), 9);
  packed.resize(static_cast<qsizetype>(size));
  return packed;
}

// A zlib stream of `bytes` zero bytes, made a block at a time so a stream
// standing for hundreds of megabytes costs no such memory here.
QByteArray DeflatedZeros(std::size_t bytes, const QByteArray& head = {}) {
  z_stream z{};
  deflateInit(&z, 9);
  QByteArray out;
  std::vector<Bytef> zeros(1 << 16, 0);
  std::vector<Bytef> buffer(1 << 16);
  QByteArray first = head;
  std::size_t left = bytes;
  for (bool done = false; !done;) {
    if (!first.isEmpty()) {
      z.next_in = reinterpret_cast<Bytef*>(first.data());
      z.avail_in = static_cast<uInt>(first.size());
    } else {
      const std::size_t step = std::min(left, zeros.size());
      z.next_in = zeros.data();
      z.avail_in = static_cast<uInt>(step);
      left -= step;
    }
    const int flush = first.isEmpty() && left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      done = deflate(&z, flush) == Z_STREAM_END;
      out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<qsizetype>(buffer.size() - z.avail_out));
    } while (z.avail_out == 0);
    // Only now: deflate reads the head straight from this buffer.
    first.clear();
  }
  deflateEnd(&z);
  return out;
}

// One row of the pixels x = x0, x0 + step, ... of row y, packed as the file
// holds them, with filter byte 0 in front.
QByteArray PackedRow(const RawPng& raw, int y, int x0, int step) {
  QByteArray row(1, '\0');
  const int channels = ChannelsOf(raw.colour_type);
  int bits_used = 0;
  std::uint8_t byte = 0;
  for (int x = x0; x < raw.width; x += step) {
    for (int c = 0; c < channels; ++c) {
      const std::uint16_t v = raw.At(x, y, c);
      if (raw.bit_depth == 16) {
        row.append(static_cast<char>(v >> 8)).append(static_cast<char>(v & 0xff));
      } else if (raw.bit_depth == 8) {
        row.append(static_cast<char>(v));
      } else {
        byte = static_cast<std::uint8_t>(byte | (v << (8 - raw.bit_depth - bits_used)));
        bits_used += raw.bit_depth;
        if (bits_used == 8) {
          row.append(static_cast<char>(byte));
          byte = 0;
          bits_used = 0;
        }
      }
    }
  }
  if (bits_used > 0) row.append(static_cast<char>(byte));
  return row;
}

// The unfiltered picture data: rows in order, or the seven Adam7 passes.
QByteArray RawStream(const RawPng& raw, bool interlaced) {
  QByteArray stream;
  if (!interlaced) {
    for (int y = 0; y < raw.height; ++y) stream.append(PackedRow(raw, y, 0, 1));
    return stream;
  }
  struct Pass {
    int x0, y0, dx, dy;
  };
  constexpr Pass kPasses[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (const Pass& p : kPasses) {
    if (p.x0 >= raw.width) continue;  // an empty pass has no rows at all
    for (int y = p.y0; y < raw.height; y += p.dy) stream.append(PackedRow(raw, y, p.x0, p.dx));
  }
  return stream;
}

QByteArray Header(const RawPng& raw, bool interlaced) {
  QByteArray ihdr;
  AppendBe32(ihdr, static_cast<std::uint32_t>(raw.width));
  AppendBe32(ihdr, static_cast<std::uint32_t>(raw.height));
  ihdr.append(static_cast<char>(raw.bit_depth)).append(static_cast<char>(raw.colour_type));
  ihdr.append('\0').append('\0').append(static_cast<char>(interlaced ? 1 : 0));
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr);
}

QByteArray EncodePng(const RawPng& raw, bool interlaced, const QByteArray& before_pixels = {}) {
  return Header(raw, interlaced) + before_pixels + Chunk("IDAT", Deflate(RawStream(raw, interlaced))) +
         Chunk("IEND", {});
}

// A picture whose samples run through the whole range of the depth, each
// channel on its own course, so swapped channels or a wrong rounding show.
RawPng Pattern(int width, int height, int colour_type, int bit_depth, int levels = 0) {
  RawPng raw{width, height, colour_type, bit_depth, {}};
  const int top = levels > 0 ? levels - 1 : (1 << bit_depth) - 1;
  const int channels = ChannelsOf(colour_type);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const long long v = (static_cast<long long>(x) * 7919 + y * 104729 + c * 50021) * (c + 1);
        raw.samples.push_back(static_cast<std::uint16_t>(v % (top + 1)));
      }
    }
  }
  return raw;
}

// Every 16-bit level once, in 256 x 256 grey pixels.
RawPng EveryGrey16Level() {
  RawPng raw{256, 256, kGrey, 16, {}};
  for (int v = 0; v < 65536; ++v) raw.samples.push_back(static_cast<std::uint16_t>(v));
  return raw;
}

QByteArray Palette(int entries) {
  QByteArray plte;
  for (int i = 0; i < entries; ++i) {
    plte.append(static_cast<char>(i * 53 % 256)).append(static_cast<char>(255 - i * 29 % 256));
    plte.append(static_cast<char>(i * 97 % 256));
  }
  return Chunk("PLTE", plte);
}

QByteArray GreyPalette(int entries) {
  QByteArray plte;
  for (int i = 0; i < entries; ++i) plte.append(QByteArray(3, static_cast<char>(i * 255 / (entries - 1))));
  return Chunk("PLTE", plte);
}

QByteArray Trns(std::initializer_list<int> values, int bytes_each) {
  QByteArray trns;
  for (int v : values) {
    if (bytes_each == 2) trns.append(static_cast<char>(v >> 8));
    trns.append(static_cast<char>(v & 0xff));
  }
  return Chunk("tRNS", trns);
}

QByteArray Be32Chunk(const char* type, std::initializer_list<std::uint32_t> values) {
  QByteArray data;
  for (std::uint32_t v : values) AppendBe32(data, v);
  return Chunk(type, data);
}

QByteArray IccChunk(const QByteArray& profile) {
  return Chunk("iCCP", QByteArray("test profile\0\0", 14) + Deflate(profile));
}

using testing::Bytes;

// Both pictures as non-premultiplied ARGB32 must agree in every byte,
// transparent pixels' colour included.
::testing::AssertionResult SamePixels(const QImage& ours, const QImage& toolkit) {
  if (ours.size() != toolkit.size()) {
    return ::testing::AssertionFailure() << "size " << ours.width() << "x" << ours.height() << ", toolkit "
                                         << toolkit.width() << "x" << toolkit.height();
  }
  const QImage a = ours.convertToFormat(QImage::Format_ARGB32);
  const QImage b = toolkit.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) {
        return ::testing::AssertionFailure() << "first difference at (" << x << ", " << y << "): ours " << std::hex
                                             << a.pixel(x, y) << ", toolkit " << b.pixel(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// What the loader makes of each picture: sRGB, laid onto white, 24 bits.
::testing::AssertionResult SameLoadedPixels(const QImage& ours, const QImage& toolkit) {
  Raster24 a;
  Raster24 b;
  ImageToRaster(ours, a);
  ImageToRaster(toolkit, b);
  for (int y = 0; y < a.Height() && y < b.Height(); ++y) {
    for (int x = 0; x < a.Width() && x < b.Width(); ++x) {
      const testing::Bgr p = testing::PixelAt(a, x, y);
      const testing::Bgr q = testing::PixelAt(b, x, y);
      if (!(p == q)) {
        return ::testing::AssertionFailure() << "first difference at (" << x << ", " << y << "): ours "
                                             << testing::BgrText(p) << ", toolkit " << testing::BgrText(q);
      }
    }
  }
  if (a.Width() != b.Width() || a.Height() != b.Height()) return ::testing::AssertionFailure() << "sizes differ";
  return ::testing::AssertionSuccess();
}

// ---- Valid variants: the toolkit's pixels, in the leanest format ------------

struct VariantCase {
  const char* label;
  std::function<QByteArray()> make;
  QImage::Format format;  // what the decoder hands the loader
};

void PrintTo(const VariantCase& row, std::ostream* os) { *os << row.label; }

class PngVariantTest : public ::testing::TestWithParam<VariantCase> {};

TEST_P(PngVariantTest, GivesTheToolkitsPixels) {
  const QByteArray file = GetParam().make();
  const QImage toolkit = DecodeWithToolkit(Bytes(file), "png");
  const QImage ours = DecodePng(Bytes(file));
  EXPECT_EQ(ours.format(), GetParam().format);
  EXPECT_TRUE(SamePixels(ours, toolkit));
  EXPECT_TRUE(SameLoadedPixels(ours, toolkit));
}

QByteArray Plain(int colour_type, int bit_depth, bool interlaced = false, const QByteArray& extra = {}) {
  return EncodePng(Pattern(13, 11, colour_type, bit_depth), interlaced, extra);
}

QByteArray Indexed(int bit_depth, int entries, const QByteArray& extra, bool interlaced = false) {
  return EncodePng(Pattern(13, 11, kPalette, bit_depth, entries), interlaced, Palette(entries) + extra);
}

const VariantCase kVariantCases[] = {
    {"rgb_8", [] { return Plain(kRgb, 8); }, QImage::Format_BGR888},
    {"rgba_8", [] { return Plain(kRgba, 8); }, QImage::Format_ARGB32},
    {"grey_8", [] { return Plain(kGrey, 8); }, QImage::Format_Grayscale8},
    {"grey_alpha_8", [] { return Plain(kGreyAlpha, 8); }, QImage::Format_ARGB32},
    {"grey_1", [] { return Plain(kGrey, 1); }, QImage::Format_Grayscale8},
    {"grey_2", [] { return Plain(kGrey, 2); }, QImage::Format_Grayscale8},
    {"grey_4", [] { return Plain(kGrey, 4); }, QImage::Format_Grayscale8},
    {"grey_1_black_transparent", [] { return Plain(kGrey, 1, false, Trns({0}, 2)); }, QImage::Format_ARGB32},
    {"grey_1_white_transparent", [] { return Plain(kGrey, 1, false, Trns({1}, 2)); }, QImage::Format_ARGB32},
    {"grey_2_transparent_level", [] { return Plain(kGrey, 2, false, Trns({2}, 2)); }, QImage::Format_ARGB32},
    {"grey_4_transparent_level", [] { return Plain(kGrey, 4, false, Trns({9}, 2)); }, QImage::Format_ARGB32},
    {"grey_8_transparent_level", [] { return Plain(kGrey, 8, false, Trns({77}, 2)); }, QImage::Format_ARGB32},
    {"grey_4_transparent_level_out_of_range", [] { return Plain(kGrey, 4, false, Trns({16}, 2)); },
     QImage::Format_Grayscale8},
    {"rgb_8_transparent_colour",
     [] {
       RawPng raw = Pattern(13, 11, kRgb, 8);
       raw.samples[0] = 10, raw.samples[1] = 20, raw.samples[2] = 30;
       return EncodePng(raw, false, Chunk("tRNS", QByteArray("\0\x0a\0\x14\0\x1e", 6)));
     },
     QImage::Format_ARGB32},
    {"palette_8", [] { return Indexed(8, 200, {}); }, QImage::Format_BGR888},
    {"palette_4", [] { return Indexed(4, 16, {}); }, QImage::Format_BGR888},
    {"palette_2", [] { return Indexed(2, 4, {}); }, QImage::Format_BGR888},
    {"palette_1", [] { return Indexed(1, 2, {}); }, QImage::Format_BGR888},
    {"palette_8_with_alpha",
     [] {
       return Indexed(8, 200, Trns({0, 128, 255, 7}, 1));
     },
     QImage::Format_ARGB32},
    {"palette_1_with_alpha", [] { return Indexed(1, 2, Trns({90}, 1)); }, QImage::Format_ARGB32},
    {"palette_of_greys", [] { return EncodePng(Pattern(13, 11, kPalette, 4), false, GreyPalette(16)); },
     QImage::Format_Grayscale8},
    // Indices past the palette: the toolkit shows entry 0 (its alpha too).
    {"palette_8_index_past_the_end",
     [] { return EncodePng(Pattern(13, 11, kPalette, 8, 40), false, Palette(25) + Trns({60}, 1)); },
     QImage::Format_ARGB32},
    {"palette_2_index_past_the_end", [] { return EncodePng(Pattern(13, 11, kPalette, 2), false, Palette(3)); },
     QImage::Format_BGR888},
    // A one-bit palette of one colour: the toolkit shows index 1 as white.
    {"palette_1_of_one_colour", [] { return EncodePng(Pattern(13, 11, kPalette, 1), false, Palette(1)); },
     QImage::Format_BGR888},
    {"rgb_16", [] { return Plain(kRgb, 16); }, QImage::Format_BGR888},
    {"rgba_16", [] { return Plain(kRgba, 16); }, QImage::Format_ARGB32},
    {"grey_16", [] { return Plain(kGrey, 16); }, QImage::Format_Grayscale8},
    {"grey_16_every_level", [] { return EncodePng(EveryGrey16Level(), false); }, QImage::Format_Grayscale8},
    {"grey_alpha_16", [] { return Plain(kGreyAlpha, 16); }, QImage::Format_ARGB32},
    {"grey_16_transparent_level",
     [] {
       RawPng raw = Pattern(13, 11, kGrey, 16);
       return EncodePng(raw, false, Trns({raw.At(3, 2, 0)}, 2));
     },
     QImage::Format_ARGB32},
    {"interlaced_rgb_8", [] { return Plain(kRgb, 8, true); }, QImage::Format_BGR888},
    {"interlaced_rgba_16", [] { return Plain(kRgba, 16, true); }, QImage::Format_ARGB32},
    {"interlaced_grey_2", [] { return Plain(kGrey, 2, true); }, QImage::Format_Grayscale8},
    {"interlaced_palette_4_with_alpha",
     [] {
       return Indexed(4, 16, Trns({0, 99}, 1), true);
     },
     QImage::Format_ARGB32},
    {"interlaced_one_pixel", [] { return EncodePng(Pattern(1, 1, kRgb, 8), true); }, QImage::Format_BGR888},
    {"interlaced_3_by_2_with_empty_passes", [] { return EncodePng(Pattern(3, 2, kGreyAlpha, 8), true); },
     QImage::Format_ARGB32},
    {"toolkit_written_rgb", [] { return testing::Encode(testing::PatternImage(17, 9), "png"); }, QImage::Format_BGR888},
    {"ancillary_chunk_with_bad_crc_is_skipped",
     [] {
       QByteArray gamma = Be32Chunk("gAMA", {100000});
       gamma[gamma.size() - 1] = static_cast<char>(gamma[gamma.size() - 1] ^ 0x55);
       return Plain(kRgb, 8, false, gamma);
     },
     QImage::Format_BGR888},
};

INSTANTIATE_TEST_SUITE_P(Variants, PngVariantTest, ::testing::ValuesIn(kVariantCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Colour spaces: the toolkit's choice, and its conversion to sRGB --------

struct ColourCase {
  const char* label;
  std::function<QByteArray()> chunks;  // colour chunks placed before the pixels
  // Whether the toolkit finds a colour space in a colour and in a grey
  // picture: libpng drops every colour chunk of a grey picture that carries
  // a readable colour profile.
  bool space_in_colour;
  bool space_in_grey;
};

void PrintTo(const ColourCase& row, std::ostream* os) { *os << row.label; }

struct PixelKind {
  const char* label;
  int colour_type;
  int bit_depth;
};

void PrintTo(const PixelKind& row, std::ostream* os) { *os << row.label; }

class PngColourTest : public ::testing::TestWithParam<std::tuple<ColourCase, PixelKind>> {};

QByteArray LinearProfile() {
  return QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Linear).iccProfile();
}

// A profile header libpng accepts but no tags, which the toolkit cannot
// read as a colour space.
QByteArray ProfileWithoutTags() {
  QByteArray profile = LinearProfile().left(132);
  profile[0] = profile[1] = profile[2] = '\0';
  profile[3] = static_cast<char>(132);
  profile[128] = profile[129] = profile[130] = profile[131] = '\0';
  return profile;
}

TEST_P(PngColourTest, FollowsTheToolkitsColourSpace) {
  const auto& [colour, kind] = GetParam();
  QByteArray chunks = colour.chunks();
  if (kind.colour_type == kPalette) chunks += Palette(1 << kind.bit_depth);
  const QByteArray file = EncodePng(Pattern(13, 11, kind.colour_type, kind.bit_depth), false, chunks);
  const QImage toolkit = DecodeWithToolkit(Bytes(file), "png");
  const QImage ours = DecodePng(Bytes(file));
  const bool grey = (kind.colour_type & 2) == 0;
  EXPECT_EQ(toolkit.colorSpace().isValid(), grey ? colour.space_in_grey : colour.space_in_colour);
  if (kind.colour_type != kPalette && kind.bit_depth >= 8) {
    // A palette is converted here, so only the others keep the file's space.
    EXPECT_EQ(ours.colorSpace(), toolkit.colorSpace());
  }
  EXPECT_TRUE(SameLoadedPixels(ours, toolkit));
}

const ColourCase kColourCases[] = {
    {"no_colour_chunks", [] { return QByteArray(); }, false, false},
    {"gamma_only", [] { return Be32Chunk("gAMA", {45455}); }, true, true},
    {"gamma_one", [] { return Be32Chunk("gAMA", {100000}); }, true, true},
    {"gamma_with_wide_primaries",
     [] {
       return Be32Chunk("gAMA", {45455}) + Be32Chunk("cHRM", {31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000});
     },
     true, true},
    {"srgb_chunk_wins_over_gamma", [] { return Chunk("sRGB", QByteArray(1, '\0')) + Be32Chunk("gAMA", {100000}); },
     true, true},
    {"profile_wins_over_gamma", [] { return IccChunk(LinearProfile()) + Be32Chunk("gAMA", {45455}); }, true, false},
    {"profile_refused_by_libpng_leaves_gamma",
     [] { return IccChunk(QByteArray(200, 'x')) + Be32Chunk("gAMA", {80000}); }, true, true},
    {"unreadable_profile_falls_back_to_gamma",
     [] { return IccChunk(ProfileWithoutTags()) + Be32Chunk("gAMA", {80000}); }, true, true},
};

const PixelKind kPixelKinds[] = {
    {"rgb_8", kRgb, 8},   {"rgba_16", kRgba, 16},     {"rgb_16", kRgb, 16},
    {"grey_8", kGrey, 8}, {"grey_16", kGrey, 16},     {"grey_alpha_8", kGreyAlpha, 8},
    {"grey_2", kGrey, 2}, {"palette_8", kPalette, 8}, {"palette_1", kPalette, 1},
};

INSTANTIATE_TEST_SUITE_P(Spaces, PngColourTest,
                         ::testing::Combine(::testing::ValuesIn(kColourCases), ::testing::ValuesIn(kPixelKinds)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param).label;
                         });

// ---- Refusals -----------------------------------------------------------------

struct RefusalCase {
  const char* label;
  std::function<QByteArray()> make;
  const char* message_part;
};

void PrintTo(const RefusalCase& row, std::ostream* os) { *os << row.label; }

class PngRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PngRefusalTest, SaysWhy) {
  const QByteArray file = GetParam().make();
  try {
    DecodePng(Bytes(file));
    FAIL() << "decoded";
  } catch (const DecodeError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message_part), std::string::npos) << e.what();
  }
}

// A header declaring the size, then one small IDAT of a few rows' zeros.
QByteArray Claiming(std::uint32_t width, std::uint32_t height, int colour_type = kRgb, bool interlaced = false) {
  RawPng raw{static_cast<int>(width), static_cast<int>(height), colour_type, 8, {}};
  return Header(raw, interlaced) + Chunk("IDAT", Deflate(QByteArray(4096, '\0'))) + Chunk("IEND", {});
}

QByteArray CutInsidePixels() {
  const QByteArray png = EncodePng(Pattern(64, 48, kRgb, 8), false);
  return png.left(png.size() / 2);
}

QByteArray WithCorruptIdatCrc() {
  const QByteArray idat = Chunk("IDAT", Deflate(RawStream(Pattern(16, 16, kRgb, 8), false)));
  QByteArray png = Header(Pattern(16, 16, kRgb, 8), false) + idat + Chunk("IEND", {});
  const qsizetype crc_at = png.size() - 12 - 4;
  png[crc_at] = static_cast<char>(png[crc_at] ^ 0x10);
  return png;
}

const RefusalCase kRefusalCases[] = {
    {"empty_file", [] { return QByteArray(); }, "PNG signature"},
    {"gif_bytes", [] { return QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13); }, "PNG signature"},
    {"header_claims_100000_square", [] { return Claiming(100000, 100000); }, "too large"},
    {"header_claims_70000_wide", [] { return Claiming(70000, 2); }, "too large"},
    {"header_claims_zero_width", [] { return Claiming(0, 10); }, "no pixels"},
    {"16000_square_from_4_kb", [] { return Claiming(16000, 16000); }, "far too short"},
    {"interlaced_16000_square_from_4_kb", [] { return Claiming(16000, 16000, kRgba, true); }, "far too short"},
    {"cut_inside_the_pixels", CutInsidePixels, "ends before the picture is complete"},
    {"crc_error_in_pixel_data", WithCorruptIdatCrc, "CRC error"},
    {"no_pixel_data", [] { return Header(Pattern(4, 4, kRgb, 8), false) + Chunk("IEND", {}); }, "damaged PNG data"},
    {"palette_picture_without_palette", [] { return EncodePng(Pattern(4, 4, kPalette, 8, 4), false); },
     "damaged PNG data"},
    {"first_chunk_is_not_the_header",
     [] { return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IDAT", Deflate("x")) + Chunk("IEND", {}); },
     "damaged PNG data"},
};

INSTANTIATE_TEST_SUITE_P(Files, PngRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Decompression bombs in ancillary chunks ------------------------------

// libpng's own heap during a picture of 4 x 4 pixels: a chunk inflating to
// many times the chunk bound must neither be held whole nor stop the picture.
struct BombCase {
  const char* label;
  std::function<QByteArray()> chunk;
};

void PrintTo(const BombCase& row, std::ostream* os) { *os << row.label; }

class PngBombTest : public ::testing::TestWithParam<BombCase> {};

constexpr std::size_t kBombBytes = 4 * std::size_t{kMaxChunkBytes};

// A colour profile whose header claims `claimed` bytes, padded with zeros
// to kBombBytes.
QByteArray ProfileBomb(std::uint32_t claimed) {
  QByteArray head = LinearProfile();
  head[0] = static_cast<char>(claimed >> 24);
  head[1] = static_cast<char>(claimed >> 16);
  head[2] = static_cast<char>(claimed >> 8);
  head[3] = static_cast<char>(claimed);
  return Chunk("iCCP", QByteArray("bomb\0\0", 6) + DeflatedZeros(kBombBytes - head.size(), head));
}

TEST_P(PngBombTest, LoadsWithinTheChunkBound) {
  const RawPng raw = Pattern(4, 4, kRgb, 8);
  const QByteArray file = EncodePng(raw, false, GetParam().chunk());
  PngLibraryHeap heap;
  const QImage ours = DecodePng(Bytes(file), &heap);
  EXPECT_TRUE(SamePixels(ours, DecodeWithToolkit(Bytes(EncodePng(raw, false)), "png")));
  // One chunk's worth, and what the inflater and the rows need besides.
  EXPECT_LE(heap.peak_bytes, std::size_t{kMaxChunkBytes} + (1u << 20));
  EXPECT_GT(heap.peak_bytes, 0u);
}

const BombCase kBombCases[] = {
    {"compressed_text", [] { return Chunk("zTXt", QByteArray("Comment\0\0", 9) + DeflatedZeros(kBombBytes)); }},
    {"international_text",
     [] { return Chunk("iTXt", QByteArray("Comment\0\x01\0\0\0", 12) + DeflatedZeros(kBombBytes)); }},
    {"profile_claiming_a_gigabyte", [] { return ProfileBomb(1u << 30); }},
    {"profile_claiming_just_under_the_bound", [] { return ProfileBomb(kMaxChunkBytes - 4096); }},
};

INSTANTIATE_TEST_SUITE_P(Chunks, PngBombTest, ::testing::ValuesIn(kBombCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- The picture ends where its rows do --------------------------------------

TEST(PngDecoderTest, NothingAfterTheLastRowIsNeeded) {
  // A file cut right after its pixel data (no end chunk) holds the whole
  // picture; a reader that walked on to the end chunk would refuse it.
  const RawPng raw = Pattern(9, 7, kRgba, 8);
  const QByteArray whole = EncodePng(raw, false);
  const QByteArray cut = whole.left(whole.size() - 12);
  EXPECT_TRUE(SamePixels(DecodePng(Bytes(cut)), DecodeWithToolkit(Bytes(whole), "png")));
}

// ---- The chunk walk and the unfiltered size ---------------------------------

struct RawSizeCase {
  const char* label;
  int width, height, colour_type, bit_depth;
};

void PrintTo(const RawSizeCase& row, std::ostream* os) { *os << row.label; }

class PngRawSizeTest : public ::testing::TestWithParam<RawSizeCase> {};

TEST_P(PngRawSizeTest, MatchesTheStreamAWriterMakes) {
  const RawSizeCase& c = GetParam();
  const RawPng raw = Pattern(c.width, c.height, c.colour_type, c.bit_depth);
  const int bits = PngBitsPerPixel(c.colour_type, c.bit_depth);
  for (bool interlaced : {false, true}) {
    EXPECT_EQ(PngRawBytes(c.width, c.height, bits, interlaced), RawStream(raw, interlaced).size())
        << (interlaced ? "interlaced" : "in rows");
  }
}

const RawSizeCase kRawSizeCases[] = {
    {"one_pixel", 1, 1, kRgb, 8},           {"one_bit_odd_width", 9, 5, kGrey, 1},
    {"two_bit_3_by_2", 3, 2, kGrey, 2},     {"four_bit_palette", 17, 9, kPalette, 4},
    {"rgba_16", 11, 13, kRgba, 16},         {"grey_alpha_8_tall", 2, 33, kGreyAlpha, 8},
    {"five_wide_one_high", 5, 1, kGrey, 1}, {"exact_block", 8, 8, kRgb, 16},
};

INSTANTIATE_TEST_SUITE_P(Sizes, PngRawSizeTest, ::testing::ValuesIn(kRawSizeCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(PngLayoutTest, AddsUpEveryPixelChunkUpToTheEnd) {
  const RawPng raw = Pattern(4, 3, kGrey, 8);
  const QByteArray file = Header(raw, false) + Chunk("IDAT", QByteArray(10, 'a')) + Chunk("tEXt", "k\0v") +
                          Chunk("IDAT", QByteArray(7, 'b')) + Chunk("IEND", {}) + Chunk("IDAT", QByteArray(99, 'c'));
  const PngLayout layout = ReadPngLayout(Bytes(file));
  EXPECT_TRUE(layout.signature_ok);
  ASSERT_TRUE(layout.has_header);
  EXPECT_EQ(layout.width, 4u);
  EXPECT_EQ(layout.height, 3u);
  EXPECT_EQ(layout.bit_depth, 8);
  EXPECT_EQ(layout.colour_type, kGrey);
  EXPECT_FALSE(layout.interlaced);
  EXPECT_EQ(layout.idat_bytes, 17);
}

TEST(PngLayoutTest, CountsWhatACutChunkStillHoldsAndStopsAtAnAbsurdLength) {
  const RawPng raw = Pattern(4, 3, kGrey, 8);
  const QByteArray cut = (Header(raw, true) + Chunk("IDAT", QByteArray(100, 'a'))).chopped(60);
  EXPECT_EQ(ReadPngLayout(Bytes(cut)).idat_bytes, 44);  // 100 data + 4 CRC - 60
  EXPECT_TRUE(ReadPngLayout(Bytes(cut)).interlaced);

  QByteArray absurd = Header(raw, false) + Chunk("IDAT", QByteArray(5, 'a'));
  absurd += QByteArray("\xff\xff\xff\xf0IDAT", 8) + QByteArray(64, 'z');
  EXPECT_EQ(ReadPngLayout(Bytes(absurd)).idat_bytes, 5 + 64);
}

}  // namespace
}  // namespace morlinde::imageio
