// SPDX-License-Identifier: GPL-3.0-or-later
// BMP read by hand, in pieces: the headers first, then uncompressed rows each
// at its own offset in the order the raster wants them, or a run-length
// stream from the bottom row up until its end code.
//
// The pictures are the ones the toolkit's reader gave, quirks included,
// except where that reader was plainly wrong: bit-field channels of fewer
// than 8 bits are stretched over the full 0..255 range (it left 16-bit white
// at 248), channels of more than 8 bits are read at all (it gave black), and
// a version-5 header's colour profile is honoured.  Where the toolkit left
// memory it never wrote (rows a short file lacks, pixels a run-length stream
// skips), the picture shows what zeroed memory showed: palette entry 0,
// black, or transparent where alpha counts.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "decode_limits.h"
#include "decoders.h"

namespace morlinde::load {
namespace {

constexpr std::uint64_t kFileHeader = 14;
constexpr std::uint32_t kLargestInfoHeader = 124;

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// The four-letter colour space tags of a version-4 or -5 header, as the
// little-endian numbers they are stored as.
constexpr std::uint32_t Tag(const char (&t)[5]) {
  return static_cast<std::uint32_t>(t[0]) << 24 | static_cast<std::uint32_t>(t[1]) << 16 |
         static_cast<std::uint32_t>(t[2]) << 8 | static_cast<std::uint32_t>(t[3]);
}
constexpr std::uint32_t kEmbeddedProfile = Tag("MBED");
constexpr std::uint32_t kSRgbSpace = Tag("sRGB");
constexpr std::uint32_t kWindowsSpace = Tag("Win ");

std::uint32_t Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads exactly out.size() bytes at offset; false when the file has fewer.
bool ReadAt(ByteSource& file, std::uint64_t offset, std::span<std::uint8_t> out) {
  return file.Read(offset, out) == out.size();
}

struct BmpHeader {
  std::uint32_t pixels_at = 0;
  std::uint32_t info_size = 0;
  long long width = 0;
  long long height = 0;
  bool top_down = false;
  unsigned planes = 1;
  unsigned bits = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t colours_used = 0;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha, where the header holds them
  std::uint32_t colour_space = 0;
  std::uint32_t profile_at = 0;  // from the start of the info header
  std::uint32_t profile_size = 0;
};

bool KnownInfoSize(std::uint32_t size) {
  return size == 12 || size == 16 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

// The file and info headers, with the refusals that need nothing more: a
// header of any other length is refused before it is read, because a few
// bytes naming a header of hundreds of megabytes would otherwise cost a read
// that long; a declared size the file cannot hold is refused before anything
// picture-sized exists (uncompressed rows must be at least half there,
// run-length rows as far as runs can explain).
BmpHeader ReadHeaders(ByteSource& file) {
  const std::uint64_t size = file.Size();
  std::array<std::uint8_t, kFileHeader + kLargestInfoHeader> head{};
  const std::size_t got =
      file.Read(0, {head.data(), static_cast<std::size_t>(std::min<std::uint64_t>(size, head.size()))});
  if (got < 2 || head[0] != 'B' || head[1] != 'M') throw DecodeError("not a BMP file (it does not start with \"BM\")");
  if (got < kFileHeader + 4) throw DecodeError("the header is cut short");
  BmpHeader h;
  h.pixels_at = Le32(&head[10]);
  h.info_size = Le32(&head[14]);
  if (!KnownInfoSize(h.info_size)) {
    throw DecodeError("the header has an unknown length (" + std::to_string(h.info_size) + " bytes)");
  }
  if (got < kFileHeader + h.info_size) throw DecodeError("the header is cut short");
  if (h.pixels_at > size) throw DecodeError("the pixel data starts past the end of the file");
  const std::uint8_t* info = &head[kFileHeader];
  if (h.info_size == 12) {
    h.width = static_cast<std::int16_t>(Le16(info + 4));
    h.height = static_cast<std::int16_t>(Le16(info + 6));
    h.planes = Le16(info + 8);
    h.bits = Le16(info + 10);
  } else {
    h.width = static_cast<std::int32_t>(Le32(info + 4));
    h.height = static_cast<std::int32_t>(Le32(info + 8));
    h.planes = Le16(info + 12);
    h.bits = Le16(info + 14);
    if (h.info_size >= 40) {
      h.compression = Le32(info + 16);
      h.colours_used = Le32(info + 32);
    }
    // The 64-byte OS/2 header has fields of its own there, not masks.
    if (h.info_size >= 52 && h.info_size != 64) {
      for (int i = 0; i < (h.info_size >= 56 ? 4 : 3); ++i) h.masks[i] = Le32(info + 40 + 4 * i);
    }
    if (h.info_size >= 108) h.colour_space = Le32(info + 56);
    if (h.info_size >= 124) {
      h.profile_at = Le32(info + 112);
      h.profile_size = Le32(info + 116);
    }
  }
  if (h.height < 0) {
    h.height = -h.height;
    h.top_down = true;
  }
  CheckDeclaredSize(h.width, h.height);
  const long long available = static_cast<long long>(size - h.pixels_at);
  const long long pixels = h.width * h.height;
  bool explained = true;
  if (h.compression == kRgb || h.compression == kBitFields || h.compression == kAlphaBitFields) {
    const long long row_bytes = (h.width * h.bits + 31) / 32 * 4;
    explained = SizeExplainedByFile(pixels, row_bytes * h.height, available, 2);
  } else if (h.compression == kRle8 || h.compression == kRle4) {
    explained = SizeExplainedByFile(pixels, pixels, available, kRlePixelsPerByte);
  }
  if (!explained) {
    throw DecodeError("the file is far too short for the " + std::to_string(h.width) + "x" + std::to_string(h.height) +
                      " pixels it declares (" + std::to_string(size) + " bytes)");
  }
  const unsigned b = h.bits;
  if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) {
    throw DecodeError("the pixels have " + std::to_string(b) + " bits each, which BMP does not allow");
  }
  if (h.planes != 1) throw DecodeError("the header declares " + std::to_string(h.planes) + " colour planes, not one");
  const std::uint32_t c = h.compression;
  const bool fits = c == kRgb || (c == kRle8 && b == 8) || (c == kRle4 && b == 4) ||
                    ((c == kBitFields || c == kAlphaBitFields) && (b == 16 || b == 32));
  if (!fits) {
    throw DecodeError("the pixel coding is not supported (compression " + std::to_string(c) + " with " +
                      std::to_string(b) + " bits per pixel)");
  }
  return h;
}

// One channel of a pixel: its bits under a mask, stretched from 0..max to
// 0..255.  Every channel of n bits (or any mask whose bits shifted down read
// max) maps v to v * 255 / max rounded to the nearest, so that full scale is
// 255 whatever the width: 5-bit 31 is 255, not 248.
class Channel {
 public:
  explicit Channel(std::uint32_t mask) : mask_(mask) {
    if (mask_ == 0) return;
    while (!((mask_ >> shift_) & 1u)) ++shift_;
    max_ = mask_ >> shift_;
    if (max_ != 255 && max_ <= 0xffff) {
      table_.resize(max_ + 1);
      for (std::uint32_t v = 0; v <= max_; ++v) table_[v] = Scale(v);
    }
  }
  bool Present() const { return mask_ != 0; }
  std::uint8_t Of(std::uint32_t pixel) const {
    const std::uint32_t v = (pixel & mask_) >> shift_;
    if (max_ == 255 || max_ == 0) return static_cast<std::uint8_t>(v);
    return table_.empty() ? Scale(v) : table_[v];
  }

 private:
  std::uint8_t Scale(std::uint32_t v) const {
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) * 255 + max_ / 2) / max_);
  }
  std::uint32_t mask_;
  int shift_ = 0;
  std::uint32_t max_ = 0;
  std::vector<std::uint8_t> table_;
};

// Everything between the headers and the pixels, and how the pixels read.
struct Plan {
  std::uint64_t data_at = 0;  // where the first stored row starts
  std::uint32_t masks[4] = {};
  bool alpha = false;
  std::array<std::uint8_t, 256 * 3> palette{};  // blue, green, red; entries past the file's are black
};

Plan PlanPixels(ByteSource& file, const BmpHeader& h) {
  const std::uint64_t size = file.Size();
  Plan plan;
  std::uint64_t at = kFileHeader + h.info_size;
  // The toolkit gave up on a file that ends with its header, as on one whose
  // palette reaches exactly to its end.
  if (at >= size) throw DecodeError("the file ends before its pixels");
  const bool bit_fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
  std::array<std::uint32_t, 4> masks = h.masks;
  if (bit_fields) {
    // Masks the header does not hold follow it.
    const int in_header = h.info_size == 64 ? 0 : h.info_size >= 56 ? 4 : h.info_size >= 52 ? 3 : 0;
    const int wanted = h.compression == kAlphaBitFields ? 4 : 3;
    if (in_header < wanted) {
      std::array<std::uint8_t, 16> bytes{};
      const std::size_t count = 4 * static_cast<std::size_t>(wanted - in_header);
      if (!ReadAt(file, at, {bytes.data(), count})) throw DecodeError("the colour masks are cut short");
      for (int i = in_header; i < wanted; ++i) masks[i] = Le32(&bytes[4 * (i - in_header)]);
      at += count;
    }
  }
  const std::uint32_t alpha_mask = masks[3];
  if (h.bits == 16 && !bit_fields) {
    masks = {0x7c00, 0x03e0, 0x001f, 0};
  } else if (h.bits >= 24 && !bit_fields) {
    // Plain 32-bit rows have alpha only under a header that names the top
    // byte as alpha (version 4 and 5 headers); otherwise the byte is unused.
    masks = {0xff0000, 0xff00, 0xff, h.bits == 32 && alpha_mask == 0xff000000u ? alpha_mask : 0};
  }
  std::copy(masks.begin(), masks.end(), plan.masks);
  plan.alpha = h.bits >= 16 && masks[3] != 0;
  if (h.bits <= 8) {
    const std::uint32_t colours = h.colours_used ? h.colours_used : 1u << h.bits;
    if (colours > 256) throw DecodeError("the palette has " + std::to_string(colours) + " colours (at most 256)");
    const std::size_t entry = h.info_size == 12 ? 3 : 4;
    std::vector<std::uint8_t> bytes(colours * entry);
    if (!ReadAt(file, at, bytes)) throw DecodeError("the palette is cut short");
    at += bytes.size();
    if (at >= size) throw DecodeError("the file ends before its pixels");
    for (std::uint32_t i = 0; i < colours; ++i) std::memcpy(&plan.palette[3 * i], &bytes[entry * i], 3);
    // The toolkit's two-colour pictures make up a missing second colour as
    // white; its other indexed pictures show any index past the palette as
    // black.
    if (h.bits == 1 && colours == 1) std::fill_n(&plan.palette[3], 3, 255);
  }
  // A pixel offset that points back into the headers is taken as "right after them".
  plan.data_at = std::max<std::uint64_t>(h.pixels_at, at);
  return plan;
}

ColourDescription ColourOf(ByteSource& file, const BmpHeader& h) {
  ColourDescription colour;
  if (h.colour_space == kSRgbSpace || h.colour_space == kWindowsSpace) colour.srgb = true;
  if (h.colour_space == kEmbeddedProfile && h.profile_size > 0 && h.profile_size <= kMaxChunkBytes) {
    std::vector<std::uint8_t> icc(h.profile_size);
    if (ReadAt(file, kFileHeader + h.profile_at, icc)) colour.icc = std::move(icc);
  }
  return colour;
}

[[noreturn]] void Abandoned(long long row) {
  throw DecodeError("the decode was abandoned at row " + std::to_string(row));
}

// ---- Uncompressed rows ----------------------------------------------------

// Converts one stored row into the sink's layout.
class RowConverter {
 public:
  RowConverter(const BmpHeader& h, const Plan& plan)
      : bits_(h.bits),
        width_(static_cast<std::size_t>(h.width)),
        palette_(plan.palette),
        red_(plan.masks[0]),
        green_(plan.masks[1]),
        blue_(plan.masks[2]),
        alpha_(plan.masks[3]),
        has_alpha_(plan.alpha) {}

  void Convert(const std::uint8_t* in, std::uint8_t* out) const {
    switch (bits_) {
      case 1:
      case 4:
      case 8: {
        const unsigned per_byte = 8 / bits_;
        const unsigned low = (1u << bits_) - 1;
        for (std::size_t x = 0; x < width_; ++x, out += 3) {
          const unsigned shift = 8 - bits_ * (1 + x % per_byte);
          std::memcpy(out, &palette_[3 * ((in[x / per_byte] >> shift) & low)], 3);
        }
        break;
      }
      case 24:
        std::memcpy(out, in, 3 * width_);
        break;
      default: {
        const std::size_t step = bits_ / 8;
        for (std::size_t x = 0; x < width_; ++x, in += step) {
          std::uint32_t c = in[0] | (in[1] << 8);
          if (step == 4) c |= (in[2] << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
          *out++ = blue_.Of(c);
          *out++ = green_.Of(c);
          *out++ = red_.Of(c);
          if (has_alpha_) *out++ = alpha_.Of(c);
        }
        break;
      }
    }
  }

 private:
  unsigned bits_;
  std::size_t width_;
  const std::array<std::uint8_t, 256 * 3>& palette_;
  Channel red_, green_, blue_, alpha_;
  bool has_alpha_;
};

// How many bytes of stored rows one read fetches at most (at least one row).
constexpr std::size_t kRowBlockBytes = 256 * 1024;

// Reads the rows in the raster's order, top first, a block of neighbouring
// rows per read: a bottom-up file is read backwards block by block.  A row
// the file lacks is left as zeroed memory was in the toolkit's picture; a
// 1- or 8-bit row the file ends inside keeps the bytes it has, as there.
void DecodeRows(ByteSource& file, const BmpHeader& h, const Plan& plan, PictureSink& sink) {
  const RowConverter converter(h, plan);
  const int height = static_cast<int>(h.height);
  const std::size_t stride = static_cast<std::size_t>((h.width * h.bits + 31) / 32 * 4);
  const int rows_per_block = static_cast<int>(std::clamp<std::size_t>(kRowBlockBytes / stride, 1, height));
  std::vector<std::uint8_t> block(stride * rows_per_block);
  const bool keeps_partial = h.bits == 1 || h.bits == 8;
  for (int y = 0; y < height; y += rows_per_block) {
    if (sink.Abandoned()) Abandoned(y);
    const int rows = std::min(rows_per_block, height - y);
    // The stored rows of raster rows y .. y + rows - 1, in file order.
    const long long first_stored = h.top_down ? y : height - y - rows;
    const std::size_t bytes = stride * rows;
    std::fill(block.begin(), block.begin() + bytes, 0);
    const std::size_t got =
        file.Read(plan.data_at + static_cast<std::uint64_t>(first_stored) * stride, {block.data(), bytes});
    for (int i = 0; i < rows; ++i) {
      const std::size_t at = stride * (h.top_down ? i : rows - 1 - i);
      std::uint8_t* row = block.data() + at;
      if (got < at + stride && !keeps_partial) std::fill(row, row + stride, 0);
      converter.Convert(row, sink.Row(y + i));
      sink.RowDone(y + i);
    }
  }
}

// ---- Run-length streams ---------------------------------------------------

// The stream, byte by byte, a piece at a time.
class StreamReader {
 public:
  StreamReader(ByteSource& file, std::uint64_t at) : cursor_(file), piece_(SourceCursor::kPieceBytes) {
    cursor_.Seek(at);
  }
  // The next byte, or false at the end of the file.
  bool Next(std::uint8_t& byte) {
    if (next_ == end_) {
      end_ = cursor_.Read(piece_);
      next_ = 0;
      if (end_ == 0) return false;
    }
    byte = piece_[next_++];
    ++consumed_;
    return true;
  }
  // The next byte, or 0 at the end of the file (where the toolkit read
  // whatever its variable held).
  std::uint8_t NextOrZero() {
    std::uint8_t byte = 0;
    Next(byte);
    return byte;
  }
  long long Consumed() const { return consumed_; }

 private:
  SourceCursor cursor_;
  std::vector<std::uint8_t> piece_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  long long consumed_ = 0;
};

// Palette indices painted into the raster rows themselves, which stay put
// when the rows go straight into the raster.
class RasterCanvas {
 public:
  RasterCanvas(PictureSink& sink, const Plan& plan) : sink_(sink), palette_(plan.palette) {}
  void Clear(int width, int height) {
    for (int y = 0; y < height; ++y) Fill(y, 0, width, 0);
  }
  void Fill(int y, int x, int count, std::uint8_t index) {
    std::uint8_t* out = sink_.Row(y) + 3 * static_cast<std::size_t>(x);
    for (int i = 0; i < count; ++i, out += 3) std::memcpy(out, &palette_[3 * index], 3);
  }
  void Copy(int y, int x, const std::uint8_t* indices, int count) {
    std::uint8_t* out = sink_.Row(y) + 3 * static_cast<std::size_t>(x);
    for (int i = 0; i < count; ++i, out += 3) std::memcpy(out, &palette_[3 * indices[i]], 3);
  }
  void Finish(int height) {
    for (int y = 0; y < height; ++y) sink_.RowDone(y);
  }

 private:
  PictureSink& sink_;
  const std::array<std::uint8_t, 256 * 3>& palette_;
};

// Palette indices held for the whole picture, for rows the sink still has
// to convert: they go to it once the stream has ended.
class IndexCanvas {
 public:
  IndexCanvas(PictureSink& sink, const Plan& plan, int width, int height)
      : sink_(sink), palette_(plan.palette), width_(width), indices_(static_cast<std::size_t>(width) * height, 0) {}
  void Clear(int, int) {}
  void Fill(int y, int x, int count, std::uint8_t index) { std::fill_n(At(y, x), count, index); }
  void Copy(int y, int x, const std::uint8_t* indices, int count) { std::copy_n(indices, count, At(y, x)); }
  void Finish(int height) {
    for (int y = 0; y < height; ++y) {
      std::uint8_t* out = sink_.Row(y);
      const std::uint8_t* in = At(y, 0);
      for (int x = 0; x < width_; ++x, out += 3) std::memcpy(out, &palette_[3 * in[x]], 3);
      sink_.RowDone(y);
    }
  }

 private:
  std::uint8_t* At(int y, int x) { return indices_.data() + static_cast<std::size_t>(y) * width_ + x; }
  PictureSink& sink_;
  const std::array<std::uint8_t, 256 * 3>& palette_;
  int width_;
  std::vector<std::uint8_t> indices_;
};

// The toolkit's run-length reader, followed quirk for quirk.  It paints an
// 8-bit indexed picture whose rows are padded to 4 bytes and stored top
// first, starting at the bottom row; a position is an offset in that memory.
// A run is cut at the end of the bottom row only, so on any other row a run
// too long for it goes on through the padding into the row below, already
// painted.  A delta past the right or top edge stops at it.  A top-down file
// is decoded as a bottom-up one and then turned upside down.
template <class Canvas>
class RunPainter {
 public:
  RunPainter(Canvas& canvas, const BmpHeader& h)
      : canvas_(canvas),
        width_(static_cast<int>(h.width)),
        height_(static_cast<int>(h.height)),
        top_down_(h.top_down),
        padded_(static_cast<long long>((width_ + 3) & ~3)),
        end_((height_ - 1) * padded_ + width_) {}

  long long RowStart(int y) const { return (height_ - 1 - static_cast<long long>(y)) * padded_; }
  // The longest run that fits from position on.
  int Fit(long long position, int count) const { return static_cast<int>(std::min<long long>(count, end_ - position)); }
  // Paints count pixels from position on: the same index, or the given ones.
  void Fill(long long position, int count, std::uint8_t index) {
    Walk(position, count, [&](int y, int x, int n, int) { canvas_.Fill(y, x, n, index); });
  }
  void Copy(long long position, const std::uint8_t* indices, int count) {
    Walk(position, count, [&](int y, int x, int n, int done) { canvas_.Copy(y, x, indices + done, n); });
  }

 private:
  template <class Paint>
  void Walk(long long position, int count, Paint paint) {
    int done = 0;
    while (done < count) {
      const long long row = position / padded_;
      const int x = static_cast<int>(position % padded_);
      const int n = static_cast<int>(std::min<long long>(count - done, padded_ - x));
      if (x < width_)
        paint(top_down_ ? height_ - 1 - static_cast<int>(row) : static_cast<int>(row), x, std::min(n, width_ - x),
              done);
      position += n;
      done += n;
    }
  }

  Canvas& canvas_;
  int width_, height_;
  bool top_down_;
  long long padded_;
  long long end_;
};

// No encoder spends more than 2 bytes on a pixel (a run of one, or an
// absolute run of three with its padding) and 2 on a row's end; a stream
// that has gone on twice that long, or painted every pixel twice over, holds
// nothing more a picture needs, and is not read further.
long long StreamBytesBound(const BmpHeader& h) { return 4 * h.width * h.height + 4 * h.height + 1024; }
long long PaintBound(const BmpHeader& h) { return 2 * h.width * h.height + 1024; }

template <class Canvas>
void DecodeRuns(ByteSource& file, const BmpHeader& h, const Plan& plan, PictureSink& sink, Canvas& canvas) {
  const int width = static_cast<int>(h.width);
  const int height = static_cast<int>(h.height);
  const bool four_bits = h.compression == kRle4;
  canvas.Clear(width, height);
  RunPainter<Canvas> painter(canvas, h);
  StreamReader in(file, plan.data_at);
  const long long bytes_bound = StreamBytesBound(h);
  const long long paint_bound = PaintBound(h);
  long long painted = 0;
  std::array<std::uint8_t, 256> indices{};
  int x = 0;
  int y = 0;
  long long position = painter.RowStart(0);
  std::uint8_t b = 0;
  while (y < height && in.Consumed() < bytes_bound && painted < paint_bound) {
    if (!in.Next(b)) break;
    if (b != 0) {  // a run of one index, or for 4 bits of two alternating
      const int count = painter.Fit(position, b);
      const std::uint8_t value = in.NextOrZero();
      if (four_bits) {
        for (int i = 0; i < count; ++i) indices[i] = i % 2 ? value & 0x0f : value >> 4;
        painter.Copy(position, indices.data(), count);
      } else {
        painter.Fill(position, count, value);
      }
      x += count;
      position += count;
      painted += count;
      continue;
    }
    if (!in.Next(b) || b == 1) break;  // the end of the picture
    if (b == 0) {                      // the end of a row
      x = 0;
      ++y;
      position = painter.RowStart(y);
      if (sink.Abandoned()) Abandoned(y);
    } else if (b == 2) {  // a move right and up
      x += in.NextOrZero();
      y += in.NextOrZero();
      x = std::min(x, width - 1);
      y = std::min(y, height - 1);
      position = painter.RowStart(y) + x;
    } else {  // b indices as they are
      const int count = painter.Fit(position, b);
      if (four_bits) {
        const int stored = (count + 1) / 2;
        for (int i = 0; i < stored; ++i) {
          const std::uint8_t pair = in.NextOrZero();
          indices[2 * i] = pair >> 4;
          indices[2 * i + 1] = pair & 0x0f;
        }
        if (stored % 2) in.NextOrZero();  // runs end on a 2-byte boundary
      } else {
        for (int i = 0; i < count; ++i) {
          if (!in.Next(indices[i])) throw DecodeError("the run-length data ends inside a run");
        }
        if (count % 2) in.NextOrZero();
      }
      painter.Copy(position, indices.data(), count);
      x += count;
      position += count;
      painted += count;
    }
  }
  canvas.Finish(height);
}

}  // namespace

void DecodeBmp(ByteSource& file, PictureSink& sink) {
  const BmpHeader h = ReadHeaders(file);
  const Plan plan = PlanPixels(file, h);
  const bool runs = h.compression == kRle8 || h.compression == kRle4;
  PictureFormat format;
  format.width = static_cast<int>(h.width);
  format.height = static_cast<int>(h.height);
  format.layout = plan.alpha ? PixelLayout::Bgra8 : PixelLayout::Bgr8;
  format.colour = ColourOf(file, h);
  format.topDown = !runs;
  sink.Begin(format);
  if (!runs) return DecodeRows(file, h, plan, sink);
  if (sink.Direct()) {
    RasterCanvas canvas(sink, plan);
    DecodeRuns(file, h, plan, sink, canvas);
  } else {
    IndexCanvas canvas(sink, plan, format.width, format.height);
    DecodeRuns(file, h, plan, sink, canvas);
  }
}

}  // namespace morlinde::load
