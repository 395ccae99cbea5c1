// SPDX-License-Identifier: GPL-3.0-or-later
#include <QByteArray>
#include <QColorSpace>
#include <QImage>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "byte_source.h"
#include "colour_conversion.h"
#include "decode_limits.h"
#include "decoders.h"
#include "load_picture.h"
#include "load_test_support.h"
#include "picture_files.h"
#include "picture_kind.h"
#include "picture_sink.h"
#include "png_decoder.h"
#include "png_layout.h"
#include "raster24.h"
#include "same_stats.h"

namespace morlinde::imageio {
namespace {

using load::DecodeError;
using load::IdatCount;
using load::PixelLayout;
using load::PngLayout;
using load::ReadPngLayout;
using load::support::MaxChannelDifference;
using load::support::PixelDifference;
using load::support::ReadByToolkit;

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

QByteArray Deflate(const QByteArray& raw, int level = 9) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  QByteArray packed(static_cast<qsizetype>(size), '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
            static_cast<uLong>(raw.size()), level);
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

// ---- Decoding, and the sources a test watches it read from -----------------

// A source that counts what is read from it.  Past the bytes it holds it
// pretends to go on with zeros up to `size`, so that a file of hundreds of
// megabytes costs nothing to make.
class CountingSource final : public load::ByteSource {
 public:
  explicit CountingSource(const QByteArray& bytes, std::uint64_t size = 0)
      : bytes_(bytes), size_(std::max<std::uint64_t>(size, static_cast<std::uint64_t>(bytes.size()))) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset >= size_) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
    const auto held = static_cast<std::uint64_t>(bytes_.size());
    const std::size_t copied = offset >= held ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(n, held - offset));
    if (copied > 0) std::memcpy(out.data(), bytes_.constData() + offset, copied);
    std::memset(out.data() + copied, 0, n - copied);
    read_ += n;
    return n;
  }
  std::uint64_t BytesRead() const { return read_; }

 private:
  const QByteArray& bytes_;
  std::uint64_t size_;
  std::uint64_t read_ = 0;
};

// The decoder on its own, with the layout it declared.
struct Decoded {
  load::LoadResult result;
  load::PictureFormat format;
};

Decoded Decode(load::ByteSource& source, load::PngLibraryHeap* heap = nullptr) {
  load::PictureSink sink(load::LoadControl{});
  load::DecodePng(source, sink, heap);
  Decoded decoded;
  decoded.format = sink.Format();
  decoded.result = sink.Finish();
  return decoded;
}

Decoded Decode(const QByteArray& file) {
  CountingSource source(file);
  return Decode(source);
}

QImage AsImage(const Raster24& r) {
  QImage image(r.Width(), r.Height(), QImage::Format_BGR888);
  for (int y = 0; y < r.Height(); ++y) std::memcpy(image.scanLine(y), r.ScanLine(y), 3 * std::size_t(r.Width()));
  return image;
}

// The load as the window gets it: sRGB, laid onto white, 24 bits.
QImage Loaded(const QByteArray& file) { return load::support::Loaded(PictureKind::Png, Bytes(file)); }

QImage Toolkit(const QByteArray& file) { return ReadByToolkit(Bytes(file), "png"); }

// ---- Valid variants: the toolkit's pixels, in the leanest layout ------------

struct VariantCase {
  const char* label;
  std::function<QByteArray()> make;
  PixelLayout layout;  // what the decoder hands the sink
};

void PrintTo(const VariantCase& row, std::ostream* os) { *os << row.label; }

class PngVariantTest : public ::testing::TestWithParam<VariantCase> {};

TEST_P(PngVariantTest, GivesTheToolkitsPixels) {
  const QByteArray file = GetParam().make();
  const QImage toolkit = Toolkit(file);
  ASSERT_FALSE(toolkit.isNull());
  EXPECT_EQ(Decode(file).format.layout, GetParam().layout);
  EXPECT_EQ(PixelDifference(Loaded(file), toolkit), "");
}

QByteArray Plain(int colour_type, int bit_depth, bool interlaced = false, const QByteArray& extra = {}) {
  return EncodePng(Pattern(13, 11, colour_type, bit_depth), interlaced, extra);
}

QByteArray Indexed(int bit_depth, int entries, const QByteArray& extra, bool interlaced = false) {
  return EncodePng(Pattern(13, 11, kPalette, bit_depth, entries), interlaced, Palette(entries) + extra);
}

const VariantCase kVariantCases[] = {
    {"rgb_8", [] { return Plain(kRgb, 8); }, PixelLayout::Bgr8},
    {"rgba_8", [] { return Plain(kRgba, 8); }, PixelLayout::Bgra8},
    {"grey_8", [] { return Plain(kGrey, 8); }, PixelLayout::Grey8},
    {"grey_alpha_8", [] { return Plain(kGreyAlpha, 8); }, PixelLayout::Bgra8},
    {"grey_1", [] { return Plain(kGrey, 1); }, PixelLayout::Grey8},
    {"grey_2", [] { return Plain(kGrey, 2); }, PixelLayout::Grey8},
    {"grey_4", [] { return Plain(kGrey, 4); }, PixelLayout::Grey8},
    {"grey_1_black_transparent", [] { return Plain(kGrey, 1, false, Trns({0}, 2)); }, PixelLayout::Bgra8},
    {"grey_1_white_transparent", [] { return Plain(kGrey, 1, false, Trns({1}, 2)); }, PixelLayout::Bgra8},
    {"grey_2_transparent_level", [] { return Plain(kGrey, 2, false, Trns({2}, 2)); }, PixelLayout::Bgra8},
    {"grey_4_transparent_level", [] { return Plain(kGrey, 4, false, Trns({9}, 2)); }, PixelLayout::Bgra8},
    {"grey_8_transparent_level", [] { return Plain(kGrey, 8, false, Trns({77}, 2)); }, PixelLayout::Bgra8},
    {"grey_4_transparent_level_out_of_range", [] { return Plain(kGrey, 4, false, Trns({16}, 2)); }, PixelLayout::Grey8},
    {"rgb_8_transparent_colour",
     [] {
       RawPng raw = Pattern(13, 11, kRgb, 8);
       raw.samples[0] = 10, raw.samples[1] = 20, raw.samples[2] = 30;
       return EncodePng(raw, false, Chunk("tRNS", QByteArray("\0\x0a\0\x14\0\x1e", 6)));
     },
     PixelLayout::Bgra8},
    {"palette_8", [] { return Indexed(8, 200, {}); }, PixelLayout::Bgr8},
    {"palette_4", [] { return Indexed(4, 16, {}); }, PixelLayout::Bgr8},
    {"palette_2", [] { return Indexed(2, 4, {}); }, PixelLayout::Bgr8},
    {"palette_1", [] { return Indexed(1, 2, {}); }, PixelLayout::Bgr8},
    {"palette_8_with_alpha",
     [] {
       return Indexed(8, 200, Trns({0, 128, 255, 7}, 1));
     },
     PixelLayout::Bgra8},
    {"palette_1_with_alpha", [] { return Indexed(1, 2, Trns({90}, 1)); }, PixelLayout::Bgra8},
    {"palette_of_greys", [] { return EncodePng(Pattern(13, 11, kPalette, 4), false, GreyPalette(16)); },
     PixelLayout::Grey8},
    // Indices past the palette: the toolkit shows entry 0 (its alpha too).
    {"palette_8_index_past_the_end",
     [] { return EncodePng(Pattern(13, 11, kPalette, 8, 40), false, Palette(25) + Trns({60}, 1)); },
     PixelLayout::Bgra8},
    {"palette_2_index_past_the_end", [] { return EncodePng(Pattern(13, 11, kPalette, 2), false, Palette(3)); },
     PixelLayout::Bgr8},
    // A one-bit palette of one colour: the toolkit shows index 1 as white.
    {"palette_1_of_one_colour", [] { return EncodePng(Pattern(13, 11, kPalette, 1), false, Palette(1)); },
     PixelLayout::Bgr8},
    {"rgb_16", [] { return Plain(kRgb, 16); }, PixelLayout::Bgr8},
    {"rgba_16", [] { return Plain(kRgba, 16); }, PixelLayout::Bgra8},
    {"grey_16", [] { return Plain(kGrey, 16); }, PixelLayout::Grey8},
    {"grey_16_every_level", [] { return EncodePng(EveryGrey16Level(), false); }, PixelLayout::Grey8},
    {"grey_alpha_16", [] { return Plain(kGreyAlpha, 16); }, PixelLayout::Bgra8},
    {"grey_16_transparent_level",
     [] {
       RawPng raw = Pattern(13, 11, kGrey, 16);
       return EncodePng(raw, false, Trns({raw.At(3, 2, 0)}, 2));
     },
     PixelLayout::Bgra8},
    {"interlaced_rgb_8", [] { return Plain(kRgb, 8, true); }, PixelLayout::Bgr8},
    {"interlaced_rgba_16", [] { return Plain(kRgba, 16, true); }, PixelLayout::Bgra8},
    {"interlaced_grey_2", [] { return Plain(kGrey, 2, true); }, PixelLayout::Grey8},
    {"interlaced_palette_4_with_alpha",
     [] {
       return Indexed(4, 16, Trns({0, 99}, 1), true);
     },
     PixelLayout::Bgra8},
    {"interlaced_one_pixel", [] { return EncodePng(Pattern(1, 1, kRgb, 8), true); }, PixelLayout::Bgr8},
    {"interlaced_3_by_2_with_empty_passes", [] { return EncodePng(Pattern(3, 2, kGreyAlpha, 8), true); },
     PixelLayout::Bgra8},
    {"toolkit_written_rgb", [] { return testing::Encode(testing::PatternImage(17, 9), "png"); }, PixelLayout::Bgr8},
    {"ancillary_chunk_with_bad_crc_is_skipped",
     [] {
       QByteArray gamma = Be32Chunk("gAMA", {100000});
       gamma[gamma.size() - 1] = static_cast<char>(gamma[gamma.size() - 1] ^ 0x55);
       return Plain(kRgb, 8, false, gamma);
     },
     PixelLayout::Bgr8},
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
  // The conversion the load should make: the exponent that makes the
  // samples linear (0: none), in a colour and in a grey picture, and
  // whether the primaries are the wide ones of WidePrimaries.
  double gamma_in_colour;
  double gamma_in_grey;
  bool wide = false;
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

// sRGB's encoding of a linear value, as a byte.
double SrgbEncoded(double linear) {
  linear = std::clamp(linear, 0.0, 1.0);
  const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return 255 * v;
}

// Linear red, green, blue of primaries (x, y pairs) and white to linear
// sRGB (the same white, so no adaptation).
std::array<double, 9> ToSrgbMatrix(const double p[8]) {
  const double wx = p[0], wy = p[1];
  double m[9];
  for (int i = 0; i < 3; ++i) {
    const double x = p[2 + 2 * i], y = p[3 + 2 * i];
    m[0 + i] = x / y, m[3 + i] = 1.0, m[6 + i] = (1 - x - y) / y;
  }
  const double white[3] = {wx / wy, 1.0, (1 - wx - wy) / wy};
  // Scale each primary so that they add up to white: solve m * s = white.
  const double det =
      m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
  double inv[9] = {
      (m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
      (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
      (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
  double scale[3];
  for (int i = 0; i < 3; ++i) scale[i] = inv[3 * i] * white[0] + inv[3 * i + 1] * white[1] + inv[3 * i + 2] * white[2];
  constexpr double kXyzToSrgb[9] = {3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                                    0.0415560, 0.0556434,  -0.2040259, 1.0572252};
  std::array<double, 9> out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 3; ++k) out[3 * r + c] += kXyzToSrgb[3 * r + k] * m[3 * k + c] * scale[c];
    }
  }
  return out;
}

constexpr double kWidePrimaries[8] = {0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06};

QByteArray WidePrimaries() { return Be32Chunk("cHRM", {31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000}); }

// The picture's colours worked out in floating point: each sample made
// linear, moved to sRGB's primaries, encoded, rounded, and laid onto white.
QImage ExpectedColours(const RawPng& raw, double gamma, bool wide) {
  QImage out(raw.width, raw.height, QImage::Format_BGR888);
  const std::array<double, 9> matrix = ToSrgbMatrix(kWidePrimaries);
  const int channels = ChannelsOf(raw.colour_type);
  const bool colour = raw.colour_type == kRgb || raw.colour_type == kRgba || raw.colour_type == kPalette;
  const bool alpha = raw.colour_type == kGreyAlpha || raw.colour_type == kRgba;
  const double top = raw.bit_depth == 16 ? 65535.0 : 255.0;
  for (int y = 0; y < raw.height; ++y) {
    for (int x = 0; x < raw.width; ++x) {
      double rgb[3];
      if (raw.colour_type == kPalette) {
        const int i = raw.At(x, y, 0);  // the colours of Palette()
        rgb[0] = (i * 53 % 256) / 255.0, rgb[1] = (255 - i * 29 % 256) / 255.0, rgb[2] = (i * 97 % 256) / 255.0;
      } else if (raw.bit_depth < 8) {  // grey levels through the table's bytes
        const int levels = 1 << raw.bit_depth;
        rgb[0] = rgb[1] = rgb[2] = (raw.At(x, y, 0) * 255 / (levels - 1)) / 255.0;
      } else {
        for (int c = 0; c < 3; ++c) rgb[c] = raw.At(x, y, colour ? c : 0) / top;
      }
      double linear[3];
      for (int c = 0; c < 3; ++c) linear[c] = std::pow(rgb[c], gamma);
      if (wide) {
        const double l[3] = {linear[0], linear[1], linear[2]};
        for (int r = 0; r < 3; ++r)
          linear[r] = matrix[3 * r] * l[0] + matrix[3 * r + 1] * l[1] + matrix[3 * r + 2] * l[2];
      }
      const unsigned a = !alpha                ? 255u
                         : raw.bit_depth == 16 ? (raw.At(x, y, channels - 1) * 255u + 32767u) / 65535u
                                               : raw.At(x, y, channels - 1);
      std::uint8_t* o = out.scanLine(y) + 3 * x;
      for (int c = 0; c < 3; ++c) {
        const auto v = static_cast<unsigned>(std::lround(SrgbEncoded(linear[c])));
        o[2 - c] = static_cast<std::uint8_t>((v * a + 255u * (255u - a) + 127u) / 255u);
      }
    }
  }
  return out;
}

TEST_P(PngColourTest, FollowsTheToolkitsColourSpace) {
  const auto& [colour, kind] = GetParam();
  QByteArray chunks = colour.chunks();
  if (kind.colour_type == kPalette) chunks += Palette(1 << kind.bit_depth);
  const RawPng raw = Pattern(13, 11, kind.colour_type, kind.bit_depth);
  const QByteArray file = EncodePng(raw, false, chunks);
  const QColorSpace toolkit_space = QImage::fromData(file, "png").colorSpace();
  const bool grey = (kind.colour_type & 2) == 0;
  EXPECT_EQ(toolkit_space.isValid(), grey ? colour.space_in_grey : colour.space_in_colour);
  // The colours are converted exactly where the toolkit converted them.
  const Decoded ours = Decode(file);
  const bool converts = load::ColourConversion::For(ours.format.colour, ours.format.layout) != nullptr;
  EXPECT_EQ(converts, toolkit_space.isValid() && toolkit_space != QColorSpace(QColorSpace::SRgb));
  const QImage loaded = AsImage(ours.result.raster);
  const double gamma = grey ? colour.gamma_in_grey : colour.gamma_in_colour;
  if (gamma == 0) {
    EXPECT_EQ(PixelDifference(loaded, Toolkit(file)), "");
  } else {
    // lcms2 rounds its way; the toolkit's conversion loses levels in the
    // darks, so the colours are set beside their worked-out values.  With
    // other primaries lcms2 converts 16-bit samples through a table, two
    // levels off at the edge of the gamut.
    const int tolerance = colour.wide && kind.bit_depth == 16 ? 2 : 1;
    EXPECT_LE(MaxChannelDifference(loaded, ExpectedColours(raw, gamma, colour.wide)), tolerance);
  }
}

const ColourCase kColourCases[] = {
    {"no_colour_chunks", [] { return QByteArray(); }, false, false, 0, 0},
    {"gamma_only", [] { return Be32Chunk("gAMA", {45455}); }, true, true, 1 / 0.45455, 1 / 0.45455},
    {"gamma_one", [] { return Be32Chunk("gAMA", {100000}); }, true, true, 1, 1},
    {"gamma_with_wide_primaries", [] { return Be32Chunk("gAMA", {45455}) + WidePrimaries(); }, true, true, 1 / 0.45455,
     1 / 0.45455, true},
    {"srgb_chunk_wins_over_gamma", [] { return Chunk("sRGB", QByteArray(1, '\0')) + Be32Chunk("gAMA", {100000}); },
     true, true, 0, 0},
    {"profile_wins_over_gamma", [] { return IccChunk(LinearProfile()) + Be32Chunk("gAMA", {45455}); }, true, false, 1,
     0},
    {"profile_refused_by_libpng_leaves_gamma",
     [] { return IccChunk(QByteArray(200, 'x')) + Be32Chunk("gAMA", {80000}); }, true, true, 1 / 0.8, 1 / 0.8},
    {"unreadable_profile_falls_back_to_gamma",
     [] { return IccChunk(ProfileWithoutTags()) + Be32Chunk("gAMA", {80000}); }, true, true, 1 / 0.8, 1 / 0.8},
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
    Decode(file);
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

// The pixel data in two chunks, the first with a wrong check value.  (The
// last chunk's check value follows the last row, which the decoder does
// not read on to.)
QByteArray WithCorruptIdatCrc() {
  const QByteArray data = Deflate(RawStream(Pattern(16, 16, kRgb, 8), false));
  const QByteArray first = Chunk("IDAT", data.left(data.size() / 2));
  QByteArray png =
      Header(Pattern(16, 16, kRgb, 8), false) + first + Chunk("IDAT", data.mid(data.size() / 2)) + Chunk("IEND", {});
  const qsizetype crc_at = 8 + 25 + first.size() - 4;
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
  // What the picture loads as: the chunk's colours, if any, as a small chunk.
  std::function<QByteArray()> same_as = [] { return QByteArray(); };
};

void PrintTo(const BombCase& row, std::ostream* os) { *os << row.label; }

class PngBombTest : public ::testing::TestWithParam<BombCase> {};

constexpr std::size_t kBombBytes = 4 * std::size_t{load::kMaxChunkBytes};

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
  load::PngLibraryHeap heap;
  CountingSource source(file);
  const Decoded ours = Decode(source, &heap);
  EXPECT_EQ(PixelDifference(AsImage(ours.result.raster), Loaded(EncodePng(raw, false, GetParam().same_as()))), "");
  // One chunk's worth, and what the inflater and the rows need besides.
  EXPECT_LE(heap.peak_bytes, std::size_t{load::kMaxChunkBytes} + (1u << 20));
  EXPECT_GT(heap.peak_bytes, 0u);
}

const BombCase kBombCases[] = {
    {"compressed_text", [] { return Chunk("zTXt", QByteArray("Comment\0\0", 9) + DeflatedZeros(kBombBytes)); }},
    {"international_text",
     [] { return Chunk("iTXt", QByteArray("Comment\0\x01\0\0\0", 12) + DeflatedZeros(kBombBytes)); }},
    {"profile_claiming_a_gigabyte", [] { return ProfileBomb(1u << 30); }},
    // libpng keeps this one, and lcms2 reads its tags.
    {"profile_claiming_just_under_the_bound", [] { return ProfileBomb(load::kMaxChunkBytes - 4096); },
     [] { return IccChunk(LinearProfile()); }},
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
  EXPECT_EQ(PixelDifference(Loaded(cut), Toolkit(whole)), "");
}

// A picture whose pixel data goes on for megabytes past its last row, in
// one chunk or in the 8 KB chunks most writers use: the load reads only the
// first piece or two of it.  The surplus is stored uncompressed, so the
// file is as long as the data it stands for.
struct SurplusCase {
  const char* label;
  bool interlaced;
  int chunk_bytes;  // 0: one chunk
};

void PrintTo(const SurplusCase& row, std::ostream* os) { *os << row.label; }

class PngSurplusTest : public ::testing::TestWithParam<SurplusCase> {};

TEST_P(PngSurplusTest, DataPastTheLastRowIsNotRead) {
  const SurplusCase& c = GetParam();
  const RawPng raw = Pattern(64, 48, kRgb, 8);
  const QByteArray data = Deflate(RawStream(raw, c.interlaced) + QByteArray(4 << 20, '\0'), 0);
  QByteArray file = Header(raw, c.interlaced);
  const qsizetype step = c.chunk_bytes > 0 ? c.chunk_bytes : data.size();
  for (qsizetype at = 0; at < data.size(); at += step) file += Chunk("IDAT", data.mid(at, step));
  file += Chunk("IEND", {});
  ASSERT_GT(file.size(), 4 << 20);

  CountingSource source(file);
  const Decoded ours = Decode(source);
  EXPECT_EQ(PixelDifference(AsImage(ours.result.raster), Toolkit(EncodePng(raw, false))), "");
  EXPECT_LT(source.BytesRead(), 256u << 10);
}

const SurplusCase kSurplusCases[] = {
    {"one_chunk", false, 0},
    {"chunks_of_8_kb", false, 8192},
    {"interlaced_in_chunks_of_8_kb", true, 8192},
};

INSTANTIATE_TEST_SUITE_P(Files, PngSurplusTest, ::testing::ValuesIn(kSurplusCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A file that goes on for hundreds of megabytes after its end chunk (the
// source pretends; what it holds past the file is zeros) is read no
// further than the picture, small or large.
struct PaddedCase {
  const char* label;
  std::function<QByteArray()> make;
};

void PrintTo(const PaddedCase& row, std::ostream* os) { *os << row.label; }

class PngPaddedTest : public ::testing::TestWithParam<PaddedCase> {};

TEST_P(PngPaddedTest, ThePaddingIsNotRead) {
  const QByteArray file = GetParam().make();
  CountingSource source(file, std::uint64_t{600} << 20);
  const Decoded ours = Decode(source);
  EXPECT_EQ(PixelDifference(AsImage(ours.result.raster), Toolkit(file)), "");
  EXPECT_LT(source.BytesRead(), static_cast<std::uint64_t>(file.size()) + (128u << 10));
}

const PaddedCase kPaddedCases[] = {
    {"small_picture", [] { return EncodePng(Pattern(64, 48, kRgba, 8), false); }},
    // More pixels than are decoded whatever the data, so the chunks are walked.
    {"large_picture", [] { return EncodePng(Pattern(2100, 2100, kGrey, 8), false); }},
};

INSTANTIATE_TEST_SUITE_P(Files, PngPaddedTest, ::testing::ValuesIn(kPaddedCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Interlaced pictures ------------------------------------------------------

// The same picture stored in seven passes loads to the same bytes and the
// same statistics as stored in rows, whichever way its rows are laid out.
struct InterlaceCase {
  const char* label;
  std::function<QByteArray(bool interlaced)> make;
};

void PrintTo(const InterlaceCase& row, std::ostream* os) { *os << row.label; }

class PngInterlaceTest : public ::testing::TestWithParam<InterlaceCase> {};

TEST_P(PngInterlaceTest, LoadsAsTheSamePictureInRows) {
  const Decoded rows = Decode(GetParam().make(false));
  const Decoded passes = Decode(GetParam().make(true));
  EXPECT_TRUE(rows.format.topDown);
  EXPECT_FALSE(passes.format.topDown);
  EXPECT_EQ(passes.format.layout, rows.format.layout);
  EXPECT_TRUE(testing::SamePixels(passes.result.raster, rows.result.raster));
  morlinde::testing::ExpectSameBits(passes.result.stats, rows.result.stats);
}

InterlaceCase Sized(const char* label, int width, int height, int colour_type, int bit_depth,
                    const QByteArray& extra = {}) {
  return {label, [=](bool interlaced) {
            QByteArray chunks = extra;
            if (colour_type == kPalette) chunks += Palette(1 << bit_depth) + Trns({0, 99, 200}, 1);
            return EncodePng(Pattern(width, height, colour_type, bit_depth), interlaced, chunks);
          }};
}

const InterlaceCase kInterlaceCases[] = {
    Sized("rgb_8_straight_into_the_raster", 37, 29, kRgb, 8),
    Sized("rgba_8", 37, 29, kRgba, 8),
    Sized("grey_8", 37, 29, kGrey, 8),
    Sized("grey_2_through_the_table", 37, 29, kGrey, 2),
    Sized("palette_4_with_alpha", 37, 29, kPalette, 4),
    Sized("rgba_16", 37, 29, kRgba, 16),
    Sized("rgb_16_converted_at_16_bits", 37, 29, kRgb, 16, Be32Chunk("gAMA", {80000})),
    Sized("one_pixel", 1, 1, kRgb, 8),
    Sized("3_by_2_with_empty_passes", 3, 2, kGreyAlpha, 8),
    Sized("one_column", 1, 19, kRgb, 8),
    Sized("one_row", 19, 1, kRgb, 8),
    Sized("blocks_and_one", 17, 17, kRgb, 8),
};

INSTANTIATE_TEST_SUITE_P(Pictures, PngInterlaceTest, ::testing::ValuesIn(kInterlaceCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- 16-bit samples whose colours are converted --------------------------------

// They reach the sink at 16 bits, where the conversion to sRGB happens at
// full depth as the toolkit's did; an sRGB chunk means nothing to convert
// and 8 bits.
struct DeepCase {
  const char* label;
  int colour_type;
  std::function<QByteArray()> chunks;
  PixelLayout layout;
};

void PrintTo(const DeepCase& row, std::ostream* os) { *os << row.label; }

class PngDeepTest : public ::testing::TestWithParam<DeepCase> {};

TEST_P(PngDeepTest, KeepsSixteenBitsForTheConversion) {
  const DeepCase& c = GetParam();
  const QByteArray file = EncodePng(Pattern(13, 11, c.colour_type, 16), false, c.chunks());
  EXPECT_EQ(Decode(file).format.layout, c.layout);
}

QByteArray Gamma() { return Be32Chunk("gAMA", {45455}); }

const DeepCase kDeepCases[] = {
    {"rgb_with_gamma", kRgb, Gamma, PixelLayout::Rgb16},
    {"rgba_with_gamma", kRgba, Gamma, PixelLayout::Rgba16},
    // Grey converted by its gamma goes as colour: see GreyAsColour.
    {"grey_with_gamma", kGrey, Gamma, PixelLayout::Rgb16},
    {"grey_alpha_with_gamma", kGreyAlpha, Gamma, PixelLayout::Rgba16},
    {"grey_with_transparent_level_and_gamma", kGrey, [] { return Gamma() + Trns({300}, 2); }, PixelLayout::Rgba16},
    {"rgb_with_transparent_colour_and_gamma", kRgb, [] { return Gamma() + Chunk("tRNS", QByteArray(6, '\0')); },
     PixelLayout::Rgba16},
    {"rgb_with_profile", kRgb, [] { return IccChunk(LinearProfile()); }, PixelLayout::Rgb16},
    {"rgb_with_srgb_chunk_and_gamma", kRgb, [] { return Chunk("sRGB", QByteArray(1, '\0')) + Gamma(); },
     PixelLayout::Bgr8},
};

INSTANTIATE_TEST_SUITE_P(Files, PngDeepTest, ::testing::ValuesIn(kDeepCases),
                         [](const auto& info) { return std::string(info.param.label); });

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
  const int bits = load::PngBitsPerPixel(c.colour_type, c.bit_depth);
  for (bool interlaced : {false, true}) {
    EXPECT_EQ(load::PngRawBytes(c.width, c.height, bits, interlaced), RawStream(raw, interlaced).size())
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
  CountingSource source(file);
  const PngLayout layout = ReadPngLayout(source, IdatCount::Whole);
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
  CountingSource cut_source(cut);
  const PngLayout cut_layout = ReadPngLayout(cut_source, IdatCount::Whole);
  EXPECT_EQ(cut_layout.idat_bytes, 44);  // 100 data + 4 CRC - 60
  EXPECT_TRUE(cut_layout.interlaced);

  QByteArray absurd = Header(raw, false) + Chunk("IDAT", QByteArray(5, 'a'));
  absurd += QByteArray("\xff\xff\xff\xf0IDAT", 8) + QByteArray(64, 'z');
  CountingSource absurd_source(absurd);
  EXPECT_EQ(ReadPngLayout(absurd_source, IdatCount::Whole).idat_bytes, 5 + 64);
}

TEST(PngLayoutTest, StopsOnceThePixelDataExplainsTheSize) {
  // 8000 x 8000 pixels, one chunk of just enough data, then what would be
  // 2 GiB of empty chunks: the walk ends at the chunk that explains the size.
  const RawPng raw{8000, 8000, kRgb, 8, {}};
  const long long needed = load::PngRawBytes(8000, 8000, 24, false) / load::kDeflateBytesPerByte;
  const QByteArray file = Header(raw, false) + Chunk("IDAT", QByteArray(static_cast<qsizetype>(needed), 'a'));
  CountingSource source(file, std::uint64_t{2} << 30);
  const PngLayout layout = ReadPngLayout(source);
  EXPECT_EQ(layout.idat_bytes, needed);
  EXPECT_TRUE(load::PngSizeExplained(layout, layout.idat_bytes));
  EXPECT_LT(source.BytesRead(), 1024u);
}

TEST(PngLayoutTest, APictureDecodedWhateverItsDataIsNotWalked) {
  const QByteArray file = EncodePng(Pattern(64, 48, kRgb, 8), false);
  CountingSource source(file, std::uint64_t{2} << 30);
  const PngLayout layout = ReadPngLayout(source);
  EXPECT_TRUE(layout.has_header);
  EXPECT_EQ(layout.idat_bytes, 0);
  EXPECT_EQ(source.BytesRead(), 8u + 8 + 13);  // the signature and the header chunk
}

}  // namespace
}  // namespace morlinde::imageio
