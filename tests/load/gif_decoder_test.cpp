// SPDX-License-Identifier: GPL-3.0-or-later
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "byte_source.h"
#include "decode_limits.h"
#include "decoders.h"
#include "picture_files.h"
#include "picture_sink.h"

namespace morlinde::load {
namespace {

// ---- A small GIF writer of our own ------------------------------------------

// LZW with literal codes only: a clear code before the table would widen
// the codes, so every pixel is one code of min_code_size + 1 bits.  With a
// minimum code size of 7 each code is one byte, and a row's codes can end a
// data block, so a file can be cut exactly after any row.
class LzwWriter {
 public:
  explicit LzwWriter(int min_code_size) : min_(min_code_size), clear_(1 << min_code_size), since_clear_(clear_ - 2) {}

  void Pixel(int index) {
    if (since_clear_ == clear_ - 2) Code(clear_);
    Code(index);
  }
  void End() { Code(clear_ + 1); }
  // Marks the end of a row; blocks may end here.
  void RowEnd() { row_ends_.push_back(bytes_.size() + (bits_ > 0 ? 1 : 0)); }

  QByteArray Bytes() const {
    QByteArray out = bytes_;
    if (bits_ > 0) out.append(static_cast<char>(pending_));
    return out;
  }
  const std::vector<qsizetype>& RowEnds() const { return row_ends_; }

 private:
  void Code(int code) {
    since_clear_ = code == clear_ ? 0 : since_clear_ + 1;
    pending_ |= static_cast<std::uint32_t>(code) << bits_;
    bits_ += min_ + 1;
    while (bits_ >= 8) {
      bytes_.append(static_cast<char>(pending_ & 0xff));
      pending_ >>= 8;
      bits_ -= 8;
    }
  }

  int min_;
  int clear_;
  int since_clear_;  // literals since the last clear code; starts full, so a clear opens the stream
  std::uint32_t pending_ = 0;
  int bits_ = 0;
  QByteArray bytes_;
  std::vector<qsizetype> row_ends_;
};

using Palette = std::vector<QRgb>;

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  std::optional<Palette> local;
  std::vector<std::uint8_t> pixels;  // row by row, in picture order
  int transparent = -1;              // graphic control block before it
  QByteArray extensions_before;      // raw extension records
  int min_code_size = 7;
  bool block_per_row = false;  // ends a data block after every row
};

struct GifFile {
  int width = 0, height = 0;
  std::optional<Palette> global;
  int background = 0;
  std::vector<GifFrame> frames;
};

void AppendLe16(QByteArray& out, int v) { out.append(static_cast<char>(v & 0xff)).append(static_cast<char>(v >> 8)); }

// The colour-table flag bits for a palette of `size` entries (a power of 2).
int SizeBits(std::size_t size) {
  int bits = 0;
  while ((std::size_t{2} << bits) < size) ++bits;
  return bits;
}

void AppendPalette(QByteArray& out, const Palette& palette) {
  for (QRgb c : palette) {
    out.append(static_cast<char>(qRed(c))).append(static_cast<char>(qGreen(c))).append(static_cast<char>(qBlue(c)));
  }
}

QByteArray DataBlocks(const QByteArray& data, const std::vector<qsizetype>& ends) {
  QByteArray out;
  qsizetype at = 0;
  std::size_t next_end = 0;
  while (at < data.size()) {
    qsizetype stop = std::min(data.size(), at + 255);
    while (next_end < ends.size() && ends[next_end] <= at) ++next_end;
    if (next_end < ends.size() && ends[next_end] < stop) stop = ends[next_end];
    out.append(static_cast<char>(stop - at)).append(data.mid(at, stop - at));
    at = stop;
  }
  return out.append('\0');
}

// Row numbers of the frame in the order the file holds them.
std::vector<int> FileRowOrder(int height, bool interlaced) {
  std::vector<int> order;
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  for (auto [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
    for (int y = first; y < height; y += step) order.push_back(y);
  }
  return order;
}

QByteArray FrameBytes(const GifFrame& f) {
  QByteArray out = f.extensions_before;
  if (f.transparent >= 0) {
    out.append("\x21\xf9\x04\x01\x00\x00", 6).append(static_cast<char>(f.transparent)).append('\0');
  }
  out.append(',');
  AppendLe16(out, f.left);
  AppendLe16(out, f.top);
  AppendLe16(out, f.width);
  AppendLe16(out, f.height);
  int flags = f.interlaced ? 0x40 : 0;
  if (f.local) flags |= 0x80 | SizeBits(f.local->size());
  out.append(static_cast<char>(flags));
  if (f.local) AppendPalette(out, *f.local);
  out.append(static_cast<char>(f.min_code_size));
  LzwWriter lzw(f.min_code_size);
  for (int y : FileRowOrder(f.height, f.interlaced)) {
    for (int x = 0; x < f.width; ++x) lzw.Pixel(f.pixels[static_cast<std::size_t>(y) * f.width + x]);
    lzw.RowEnd();
  }
  lzw.End();
  return out + DataBlocks(lzw.Bytes(), f.block_per_row ? lzw.RowEnds() : std::vector<qsizetype>{});
}

QByteArray EncodeGif(const GifFile& g) {
  QByteArray out("GIF89a");
  AppendLe16(out, g.width);
  AppendLe16(out, g.height);
  out.append(static_cast<char>(g.global ? 0x80 | 0x70 | SizeBits(g.global->size()) : 0x70));
  out.append(static_cast<char>(g.background)).append('\0');
  if (g.global) AppendPalette(out, *g.global);
  for (const GifFrame& f : g.frames) out.append(FrameBytes(f));
  return out.append(';');
}

// A palette of `size` distinct colours.
Palette Colours(int size, int seed = 0) {
  Palette p;
  for (int i = 0; i < size; ++i)
    p.push_back(qRgb((i * 67 + seed) % 256, (i * 151 + 40 + seed) % 256, (i * 23 + 9) % 256));
  return p;
}

GifFrame Frame(int left, int top, int width, int height, int colours, int seed = 0) {
  GifFrame f;
  f.left = left, f.top = top, f.width = width, f.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) f.pixels.push_back(static_cast<std::uint8_t>((x * 5 + y * 3 + seed) % colours));
  }
  return f;
}

GifFile Screen(int width, int height, std::optional<Palette> global, std::vector<GifFrame> frames) {
  return GifFile{width, height, std::move(global), 0, std::move(frames)};
}

using imageio::testing::Bytes;

// ---- Decoding and comparing rasters -------------------------------------------

struct Decoded {
  LoadResult load;
  PixelLayout layout = PixelLayout::Bgr8;
};

Decoded Decode(ByteSource& source, const LoadControl& control = {}) {
  PictureSink sink(control);
  DecodeGif(source, sink);
  Decoded out;
  out.layout = sink.Format().layout;
  out.load = sink.Finish();
  return out;
}

Decoded Decode(const QByteArray& file, const LoadControl& control = {}) {
  MemorySource source(Bytes(file));
  return Decode(source, control);
}

// What the old loader made of a picture from the toolkit: transparency laid
// onto white, rounding to the nearest byte.
Raster24 OntoWhite(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  Raster24 raster(argb.width(), argb.height());
  for (int y = 0; y < argb.height(); ++y) {
    std::uint8_t* out = raster.ScanLine(y);
    for (int x = 0; x < argb.width(); ++x, out += 3) {
      const QRgb c = argb.pixel(x, y);
      const unsigned a = static_cast<unsigned>(qAlpha(c));
      const unsigned white = 255u * (255u - a);
      out[0] = static_cast<std::uint8_t>((static_cast<unsigned>(qBlue(c)) * a + white + 127u) / 255u);
      out[1] = static_cast<std::uint8_t>((static_cast<unsigned>(qGreen(c)) * a + white + 127u) / 255u);
      out[2] = static_cast<std::uint8_t>((static_cast<unsigned>(qRed(c)) * a + white + 127u) / 255u);
    }
  }
  return raster;
}

// The toolkit's own GIF reader, which the pictures have always matched.
QImage ReadWithToolkit(const QByteArray& file) {
  QByteArray bytes = file;
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  QImageReader reader(&device, "gif");
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  QImage image;
  reader.read(&image);
  return image;
}

// Empty when both rasters have the same size and pixels, otherwise where
// and how they first differ.
std::string PixelDifference(const Raster24& ours, const Raster24& expected) {
  if (ours.Width() != expected.Width() || ours.Height() != expected.Height()) {
    return "size " + std::to_string(ours.Width()) + "x" + std::to_string(ours.Height()) + ", expected " +
           std::to_string(expected.Width()) + "x" + std::to_string(expected.Height());
  }
  for (int y = 0; y < ours.Height(); ++y) {
    for (int x = 0; x < ours.Width(); ++x) {
      const imageio::testing::Bgr a = imageio::testing::PixelAt(ours, x, y);
      const imageio::testing::Bgr b = imageio::testing::PixelAt(expected, x, y);
      if (a != b) {
        return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) + "): ours " +
               imageio::testing::BgrText(a) + ", expected " + imageio::testing::BgrText(b);
      }
    }
  }
  return {};
}

bool SameRow(const Raster24& a, const Raster24& b, int y) {
  return std::equal(a.ScanLine(y), a.ScanLine(y) + 3 * a.Width(), b.ScanLine(y));
}

// ---- Valid files: the toolkit's pixels, first frame only --------------------

struct GifCase {
  const char* label;
  std::function<QByteArray()> make;
  bool transparent;  // rows with alpha, laid onto white; else blue, green, red
};

void PrintTo(const GifCase& row, std::ostream* os) { *os << row.label; }

class GifToolkitTest : public ::testing::TestWithParam<GifCase> {};

TEST_P(GifToolkitTest, GivesTheToolkitsPixels) {
  const QByteArray file = GetParam().make();
  const Decoded ours = Decode(file);
  EXPECT_EQ(ours.layout, GetParam().transparent ? PixelLayout::Bgra8 : PixelLayout::Bgr8);
  const QImage theirs = ReadWithToolkit(file);
  ASSERT_FALSE(theirs.isNull());
  EXPECT_EQ(PixelDifference(ours.load.raster, OntoWhite(theirs)), "");
}

QByteArray Whole(int width, int height, bool interlaced) {
  GifFrame f = Frame(0, 0, width, height, 64);
  f.interlaced = interlaced;
  return EncodeGif(Screen(width, height, Colours(64), {f}));
}

QByteArray Transparent(GifFrame f, int index, std::optional<Palette> global = Colours(64)) {
  f.transparent = index;
  return EncodeGif(Screen(20, 15, std::move(global), {f}));
}

// A GIF cut right after row `rows` of the file's order, at a data block's
// end.
QByteArray CutAfterRows(GifFrame f, int rows) {
  f.block_per_row = true;
  const QByteArray whole = EncodeGif(Screen(f.width, f.height, Colours(64), {f}));
  LzwWriter lzw(f.min_code_size);
  for (int y : FileRowOrder(f.height, f.interlaced)) {
    for (int x = 0; x < f.width; ++x) lzw.Pixel(f.pixels[static_cast<std::size_t>(y) * f.width + x]);
    lzw.RowEnd();
  }
  // Header, screen, palette, descriptor, code size; then per block one
  // length byte.
  const qsizetype data_at = 6 + 7 + 64 * 3 + 10 + 1;
  const qsizetype data_bytes = lzw.RowEnds()[static_cast<std::size_t>(rows) - 1];
  qsizetype blocks = 0;
  for (qsizetype end : lzw.RowEnds()) {
    if (end <= data_bytes) ++blocks;
  }
  return whole.left(data_at + data_bytes + blocks);
}

const GifCase kToolkitCases[] = {
    {"global_palette", [] { return Whole(19, 13, false); }, false},
    {"local_palette_over_global",
     [] {
       GifFrame f = Frame(0, 0, 19, 13, 16);
       f.local = Colours(16, 90);
       return EncodeGif(Screen(19, 13, Colours(64), {f}));
     },
     false},
    {"local_palette_only",
     [] {
       GifFrame f = Frame(0, 0, 19, 13, 32);
       f.local = Colours(32, 11);
       return EncodeGif(Screen(19, 13, std::nullopt, {f}));
     },
     false},
    {"small_palette_and_code_size",
     [] {
       GifFrame f = Frame(0, 0, 9, 7, 4);
       f.min_code_size = 2;
       return EncodeGif(Screen(9, 7, Colours(4), {f}));
     },
     false},
    {"interlaced", [] { return Whole(11, 19, true); }, false},
    {"interlaced_two_rows", [] { return Whole(6, 2, true); }, false},
    {"interlaced_five_rows", [] { return Whole(6, 5, true); }, false},
    {"interlaced_nine_rows", [] { return Whole(6, 9, true); }, false},
    {"transparent_index", [] { return Transparent(Frame(0, 0, 20, 15, 64), 5); }, true},
    {"transparent_frame_at_an_offset", [] { return Transparent(Frame(3, 4, 9, 6, 64), 7); }, true},
    {"transparent_interlaced",
     [] {
       GifFrame f = Frame(0, 0, 20, 15, 64);
       f.interlaced = true;
       return Transparent(f, 2);
     },
     true},
    {"transparent_index_past_the_map", [] { return Transparent(Frame(2, 2, 9, 6, 64), 200); }, true},
    {"opaque_frame_at_an_offset_on_the_background",
     [] {
       GifFile g = Screen(20, 15, Colours(64), {Frame(5, 3, 8, 6, 64)});
       g.background = 9;
       return EncodeGif(g);
     },
     false},
    {"background_index_past_the_map",
     [] {
       GifFile g = Screen(20, 15, Colours(8), {Frame(5, 3, 8, 6, 8)});
       g.background = 100;
       return EncodeGif(g);
     },
     false},
    {"opaque_frame_at_an_offset_without_a_screen_map",
     [] {
       GifFrame f = Frame(5, 3, 8, 6, 16);
       f.local = Colours(16, 3);
       return EncodeGif(Screen(20, 15, std::nullopt, {f}));
     },
     false},
    {"indices_past_the_map",
     [] {
       GifFrame f = Frame(0, 0, 19, 13, 40);
       return EncodeGif(Screen(19, 13, Colours(16), {f}));
     },
     false},
    {"no_colour_map_at_all", [] { return EncodeGif(Screen(10, 6, std::nullopt, {Frame(0, 0, 10, 6, 64)})); }, false},
    {"frame_past_the_right_and_bottom_edges",
     [] { return EncodeGif(Screen(12, 9, Colours(64), {Frame(5, 4, 14, 11, 64)})); }, false},
    {"frame_right_of_the_screen", [] { return EncodeGif(Screen(12, 9, Colours(64), {Frame(20, 1, 5, 5, 64)})); },
     false},
    {"screen_of_no_size_takes_the_frame", [] { return EncodeGif(Screen(0, 0, Colours(64), {Frame(2, 3, 7, 5, 64)})); },
     false},
    {"animated_shows_the_first_frame",
     [] {
       GifFrame second = Frame(0, 0, 19, 13, 64, 17);
       second.transparent = 3;
       return EncodeGif(Screen(19, 13, Colours(64), {Frame(0, 0, 19, 13, 64), second, Frame(2, 2, 5, 5, 64, 5)}));
     },
     false},
    {"extensions_before_the_frame",
     [] {
       GifFrame f = Frame(0, 0, 19, 13, 64);
       f.extensions_before = QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19) +
                             QByteArray("\x21\xfe\x05hello\x03you\x00", 13);
       f.transparent = 4;
       return EncodeGif(Screen(19, 13, Colours(64), {f}));
     },
     true},
    {"later_control_block_without_transparency_wins",
     [] {
       GifFrame f = Frame(0, 0, 19, 13, 64);
       f.extensions_before =
           QByteArray("\x21\xf9\x04\x01\x00\x00\x05\x00", 8) + QByteArray("\x21\xf9\x04\x00\x00\x00\x05\x00", 8);
       return EncodeGif(Screen(19, 13, Colours(64), {f}));
     },
     false},
    {"cut_after_some_rows", [] { return CutAfterRows(Frame(0, 0, 16, 12, 64), 5); }, false},
    // Only the first pass has arrived: the toolkit repeated its rows down.
    {"interlaced_cut_after_the_first_pass",
     [] {
       GifFrame f = Frame(0, 0, 16, 21, 64);
       f.interlaced = true;
       return CutAfterRows(f, 3);
     },
     false},
    {"interlaced_cut_inside_the_third_pass",
     [] {
       GifFrame f = Frame(0, 0, 16, 21, 64);
       f.interlaced = true;
       return CutAfterRows(f, 8);
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Files, GifToolkitTest, ::testing::ValuesIn(kToolkitCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Where the toolkit went wrong: what the file says -------------------------

// The frame's pixels on a canvas of the screen's size, each row where the
// frame puts it, over the background colour (entry 0).
Raster24 Intended(int width, int height, const GifFrame& f, const Palette& palette) {
  Raster24 raster(width, height);
  auto put = [&](int x, int y, QRgb c) {
    std::uint8_t* p = raster.ScanLine(y) + 3 * x;
    p[0] = static_cast<std::uint8_t>(qBlue(c));
    p[1] = static_cast<std::uint8_t>(qGreen(c));
    p[2] = static_cast<std::uint8_t>(qRed(c));
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) put(x, y, palette[0]);
  }
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      if (f.left + x < width && f.top + y < height) {
        put(f.left + x, f.top + y, palette[f.pixels[static_cast<std::size_t>(y) * f.width + x]]);
      }
    }
  }
  return raster;
}

struct IntendedCase {
  const char* label;
  int screen_width, screen_height;
  GifFrame frame;
};

void PrintTo(const IntendedCase& row, std::ostream* os) { *os << row.label; }

class GifIntendedTest : public ::testing::TestWithParam<IntendedCase> {};

TEST_P(GifIntendedTest, PutsEveryRowWhereTheFileSays) {
  const IntendedCase& c = GetParam();
  const QByteArray file = EncodeGif(Screen(c.screen_width, c.screen_height, Colours(64), {c.frame}));
  EXPECT_EQ(PixelDifference(Decode(file).load.raster, Intended(c.screen_width, c.screen_height, c.frame, Colours(64))),
            "");
}

GifFrame InterlacedFrame(int left, int top, int width, int height) {
  GifFrame f = Frame(left, top, width, height, 64, 1);
  f.interlaced = true;
  return f;
}

// The toolkit stepped through the interlace passes by the rows on the
// screen, so a frame of 3 or 4 rows, or one running past the bottom of the
// screen, came out with rows in the wrong places.
const IntendedCase kIntendedCases[] = {
    {"interlaced_three_rows", 6, 3, InterlacedFrame(0, 0, 6, 3)},
    {"interlaced_four_rows", 6, 4, InterlacedFrame(0, 0, 6, 4)},
    {"interlaced_past_the_bottom", 10, 12, InterlacedFrame(1, 2, 8, 19)},
};

INSTANTIATE_TEST_SUITE_P(Files, GifIntendedTest, ::testing::ValuesIn(kIntendedCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Refusals -----------------------------------------------------------------

struct RefusalCase {
  const char* label;
  std::function<QByteArray()> make;
  const char* message_part;
};

void PrintTo(const RefusalCase& row, std::ostream* os) { *os << row.label; }

class GifRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(GifRefusalTest, SaysWhyInWords) {
  try {
    Decode(GetParam().make());
    FAIL() << "decoded";
  } catch (const DecodeError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(GetParam().message_part), std::string::npos) << message;
    // giflib's bare numbers say nothing to whoever reads the message.
    EXPECT_EQ(message.find("error "), std::string::npos) << message;
  }
}

QByteArray EndlessExtensions() {
  QByteArray file("GIF89a\x04\x00\x04\x00\x00\x00\x00", 13);
  file.append("\x21\xfe", 2);
  for (long long i = 0; i <= 200000; ++i) file.append("\x01x", 2);
  return file.append('\0');
}

QByteArray CutAfterDescriptor() {
  const QByteArray whole = Whole(8, 8, false);
  return whole.left(6 + 7 + 64 * 3 + 10);
}

QByteArray WideCodeSize() {
  GifFrame f = Frame(0, 0, 8, 8, 64);
  QByteArray file = EncodeGif(Screen(8, 8, Colours(64), {f}));
  file[6 + 7 + 64 * 3 + 10] = 12;  // codes of 13 bits and more
  return file;
}

const RefusalCase kRefusalCases[] = {
    {"empty_file", [] { return QByteArray(); }, "damaged GIF data"},
    {"png_bytes", [] { return QByteArray("\x89PNG\r\n\x1a\n\0\0\0\0\0\0\0\0", 16); }, "not in GIF format"},
    {"screen_of_65535_square", [] { return EncodeGif(Screen(65535, 65535, Colours(64), {Frame(0, 0, 4, 4, 64)})); },
     "too large"},
    {"screen_of_8000_square_in_a_small_file",
     [] { return EncodeGif(Screen(8000, 8000, Colours(64), {Frame(0, 0, 4, 4, 64)})); }, "far too short"},
    {"frame_of_9000_square_in_a_small_file",
     [] {
       GifFrame f = Frame(0, 0, 1, 1, 64);
       QByteArray file = EncodeGif(Screen(8, 8, Colours(64), {f}));
       const qsizetype size_at = 6 + 7 + 64 * 3 + 5;
       file[size_at] = static_cast<char>(9000 & 0xff), file[size_at + 1] = static_cast<char>(9000 >> 8);
       file[size_at + 2] = static_cast<char>(9000 & 0xff), file[size_at + 3] = static_cast<char>(9000 >> 8);
       return file;
     },
     "far too short"},
    {"interlaced_frame_far_taller_than_the_screen",
     [] {
       GifFrame f = Frame(0, 0, 8, 8, 64);
       f.interlaced = true;
       QByteArray file = EncodeGif(Screen(16, 16, Colours(64), {f}));
       const qsizetype size_at = 6 + 7 + 64 * 3 + 5;
       file[size_at] = static_cast<char>(4096 & 0xff), file[size_at + 1] = static_cast<char>(4096 >> 8);
       file[size_at + 2] = static_cast<char>(2048 & 0xff), file[size_at + 3] = static_cast<char>(2048 >> 8);
       return file + QByteArray(4096, '\0');  // long enough to explain the frame
     },
     "mostly off the 16x16 screen"},
    {"frame_of_no_rows", [] { return EncodeGif(Screen(8, 8, Colours(64), {Frame(0, 0, 8, 0, 64)})); }, "no pixels"},
    {"endless_extensions", EndlessExtensions, "extension blocks"},
    {"trailer_before_any_frame", [] { return QByteArray("GIF89a\x04\x00\x04\x00\x00\x00\x00;", 14); },
     "ends before its first picture"},
    {"cut_after_the_frame_descriptor", CutAfterDescriptor, "damaged GIF data"},
    {"codes_wider_than_gif_allows", WideCodeSize, "damaged GIF data"},
    {"unknown_record", [] { return QByteArray("GIF89a\x04\x00\x04\x00\x00\x00\x00\x55", 14); }, "damaged GIF data"},
};

INSTANTIATE_TEST_SUITE_P(Files, GifRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- A frame cut short keeps the rows read before -----------------------------

TEST(GifDecoderTest, RowsAfterTheCutStayBlackAndTheRestIsTheFrame) {
  // Cut inside a data block, where giflib loses the whole block: whatever
  // rows come out must be the frame's first rows, the rest black.
  const GifFrame f = Frame(0, 0, 40, 30, 64);
  const QByteArray whole = EncodeGif(Screen(40, 30, Colours(64), {f}));
  const Raster24 complete = std::move(Decode(whole).load.raster);
  const Raster24 cut = std::move(Decode(whole.left(whole.size() * 2 / 3)).load.raster);
  ASSERT_EQ(cut.Width(), complete.Width());
  ASSERT_EQ(cut.Height(), complete.Height());
  int frame_rows = 0;
  while (frame_rows < cut.Height() && SameRow(cut, complete, frame_rows)) ++frame_rows;
  EXPECT_GT(frame_rows, 0);
  EXPECT_LT(frame_rows, cut.Height());
  for (int y = frame_rows; y < cut.Height(); ++y) {
    for (int x = 0; x < cut.Width(); ++x) {
      ASSERT_EQ(imageio::testing::PixelAt(cut, x, y), (imageio::testing::Bgr{0, 0, 0})) << "row " << y << " x " << x;
    }
  }
}

// ---- Only the first frame is read ---------------------------------------------

// The file's bytes, then as many made-up zero bytes as the size claims, with
// a count of what the decoder read and how far into the file.
class CountingSource final : public ByteSource {
 public:
  CountingSource(std::span<const std::uint8_t> bytes, std::uint64_t size) : bytes_(bytes), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset >= size_) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
    for (std::size_t i = 0; i < n; ++i) out[i] = offset + i < bytes_.size() ? bytes_[offset + i] : 0;
    bytes_read_ += n;
    furthest_ = std::max(furthest_, offset + n);
    return n;
  }
  std::uint64_t BytesRead() const { return bytes_read_; }
  std::uint64_t Furthest() const { return furthest_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t size_;
  std::uint64_t bytes_read_ = 0;
  std::uint64_t furthest_ = 0;
};

struct FirstFrameCase {
  const char* label;
  GifFile file;                // the first frame is what shows
  std::uint64_t made_up_tail;  // zero bytes claimed past the file's end
};

void PrintTo(const FirstFrameCase& row, std::ostream* os) { *os << row.label; }

class GifFirstFrameTest : public ::testing::TestWithParam<FirstFrameCase> {};

// The bytes up to the end of the first frame's data: the file with that
// frame alone, without the trailer.
qsizetype FirstFrameEnd(const GifFile& g) {
  GifFile first = g;
  first.frames.resize(1);
  return EncodeGif(first).size() - 1;
}

TEST_P(GifFirstFrameTest, ReadsNoFurtherThanTheFirstFramesData) {
  const GifFile& g = GetParam().file;
  const QByteArray file = EncodeGif(g);
  CountingSource source(Bytes(file), static_cast<std::uint64_t>(file.size()) + GetParam().made_up_tail);
  const Decoded ours = Decode(source);
  GifFile first = g;
  first.frames.resize(1);
  EXPECT_EQ(PixelDifference(ours.load.raster, Decode(EncodeGif(first)).load.raster), "");
  // giflib is fed a piece of the file at a time, so up to one piece past
  // the frame may be in hand; the screen's flags byte is read once more.
  const std::uint64_t bound = static_cast<std::uint64_t>(FirstFrameEnd(g)) + SourceCursor::kPieceBytes;
  EXPECT_LE(source.Furthest(), bound);
  EXPECT_LE(source.BytesRead(), bound + 1);
}

// Frames long enough that reading any of them would pass the bound many
// times over.
GifFrame Big(int width, int height, int seed) { return Frame(0, 0, width, height, 64, seed); }

const FirstFrameCase kFirstFrameCases[] = {
    {"huge_second_frame", Screen(600, 600, Colours(64), {Frame(0, 0, 30, 20, 64), Big(600, 600, 3)}), 0},
    {"huge_transparent_second_frame",
     [] {
       GifFile g = Screen(600, 600, Colours(64), {Frame(10, 10, 30, 20, 64), Big(600, 600, 5)});
       g.frames[0].transparent = 3;
       g.frames[1].transparent = 4;
       return g;
     }(),
     0},
    {"interlaced_first_frame_then_a_huge_one",
     [] {
       GifFile g = Screen(600, 600, Colours(64), {Frame(0, 0, 31, 29, 64), Big(600, 600, 7)});
       g.frames[0].interlaced = true;
       return g;
     }(),
     0},
    {"made_up_tail_of_six_gigabytes", Screen(40, 30, Colours(64), {Frame(0, 0, 40, 30, 64)}), 6ULL << 30},
    {"interlaced_with_a_made_up_tail",
     [] {
       GifFile g = Screen(40, 30, Colours(64), {Frame(0, 0, 40, 30, 64)});
       g.frames[0].interlaced = true;
       return g;
     }(),
     6ULL << 30},
};

INSTANTIATE_TEST_SUITE_P(Files, GifFirstFrameTest, ::testing::ValuesIn(kFirstFrameCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(GifDecoderTest, RowsBelowTheScreenAreNeitherDecodedNorRead) {
  // A frame of 64 x 8000 rows on a screen 8 rows high: its data runs some
  // 500 KiB past the rows shown.
  const GifFile g = Screen(64, 8, Colours(64), {Frame(0, 0, 64, 8000, 64)});
  const QByteArray file = EncodeGif(g);
  CountingSource source(Bytes(file), static_cast<std::uint64_t>(file.size()));
  const Decoded ours = Decode(source);
  EXPECT_EQ(PixelDifference(ours.load.raster, Intended(64, 8, g.frames[0], Colours(64))), "");
  const std::uint64_t shown_rows_end = 6 + 7 + 64 * 3 + 10 + 1 + 9 * 64 + 16;  // a row and the block lengths spare
  EXPECT_LE(source.Furthest(), shown_rows_end + SourceCursor::kPieceBytes);
  EXPECT_LT(source.Furthest(), static_cast<std::uint64_t>(file.size()) / 4);
}

// ---- Whoever asked may stop the decode ---------------------------------------

TEST(GifDecoderTest, StopsBetweenRowsOnceAbandoned) {
  for (const bool interlaced : {false, true}) {
    GifFrame f = Frame(0, 0, 300, 900, 64);
    f.interlaced = interlaced;
    const QByteArray file = EncodeGif(Screen(300, 900, Colours(64), {f}));
    int asked = 0;
    LoadControl control;
    control.carryOn = [&asked] { return ++asked <= 10; };
    CountingSource source(Bytes(file), static_cast<std::uint64_t>(file.size()));
    try {
      Decode(source, control);
      ADD_FAILURE() << "decoded, interlaced " << interlaced;
    } catch (const DecodeError& e) {
      EXPECT_NE(std::string(e.what()).find("abandoned"), std::string::npos) << e.what();
    }
    EXPECT_EQ(asked, 11) << "interlaced " << interlaced;
    // Ten rows of 300 pixels are about 3 KB of the file's 270 KB.
    EXPECT_LE(source.Furthest(), 2 * SourceCursor::kPieceBytes) << "interlaced " << interlaced;
  }
}

}  // namespace
}  // namespace morlinde::load
