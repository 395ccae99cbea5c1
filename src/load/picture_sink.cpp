// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_sink.h"

#include <algorithm>
#include <cstring>

#include "colour.h"
#include "decode_limits.h"

namespace morlinde::load {
namespace {

// Where the pixels of one stored row land in the upright raster: the first
// pixel's place and the step to the next, in pixels across and down.
struct RowPlace {
  int x, y, dx, dy;
};

RowPlace PlaceOf(int orientation, int width, int height, int y) {
  switch (orientation) {
    case 2:  // mirrored left to right
      return {width - 1, y, -1, 0};
    case 3:  // half turn
      return {width - 1, height - 1 - y, -1, 0};
    case 4:  // flipped top to bottom
      return {0, height - 1 - y, 1, 0};
    case 5:  // mirrored along the main diagonal
      return {y, 0, 0, 1};
    case 6:  // quarter turn clockwise
      return {height - 1 - y, 0, 0, 1};
    case 7:  // mirrored along the other diagonal
      return {height - 1 - y, width - 1, 0, -1};
    case 8:  // quarter turn counter-clockwise
      return {y, width - 1, 0, -1};
    default:
      return {0, y, 1, 0};
  }
}

// Straight alpha laid onto white, rounding to the nearest byte.
void FlattenOntoWhite(const std::uint8_t* bgra, int width, std::uint8_t* bgr) {
  for (int x = 0; x < width; ++x, bgra += 4, bgr += 3) {
    const unsigned a = bgra[3];
    const unsigned white = 255u * (255u - a);
    bgr[0] = static_cast<std::uint8_t>((bgra[0] * a + white + 127u) / 255u);
    bgr[1] = static_cast<std::uint8_t>((bgra[1] * a + white + 127u) / 255u);
    bgr[2] = static_cast<std::uint8_t>((bgra[2] * a + white + 127u) / 255u);
  }
}

std::uint16_t Sample16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// A 16-bit sample to 8 bits, rounding to the nearest.
std::uint8_t To8(std::uint16_t v) { return static_cast<std::uint8_t>((v * 255u + 32767u) / 65535u); }

// A row of the layout as blue, green, red, alpha bytes, for layouts that
// need no colour conversion; returns the alpha-free rows as blue, green, red.
void ToBgrOrBgra(PixelLayout layout, const std::uint8_t* in, int width, std::uint8_t* out) {
  switch (layout) {
    case PixelLayout::Bgr8:
    case PixelLayout::Bgra8:
      std::memcpy(out, in, static_cast<std::size_t>(width) * BytesPerPixel(layout));
      break;
    case PixelLayout::Grey8:
      for (int x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
      break;
    case PixelLayout::Grey16:
      for (int x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = To8(Sample16(in + 2 * x));
      break;
    case PixelLayout::GreyAlpha16:
      for (int x = 0; x < width; ++x, out += 4, in += 4) {
        out[0] = out[1] = out[2] = To8(Sample16(in));
        out[3] = To8(Sample16(in + 2));
      }
      break;
    case PixelLayout::Rgb16:
      for (int x = 0; x < width; ++x, out += 3, in += 6) {
        out[0] = To8(Sample16(in + 4));
        out[1] = To8(Sample16(in + 2));
        out[2] = To8(Sample16(in));
      }
      break;
    case PixelLayout::Rgba16:
      for (int x = 0; x < width; ++x, out += 4, in += 8) {
        out[0] = To8(Sample16(in + 4));
        out[1] = To8(Sample16(in + 2));
        out[2] = To8(Sample16(in));
        out[3] = To8(Sample16(in + 6));
      }
      break;
    case PixelLayout::InvertedCmyk8:
      // Without a profile: red = c * k / 255 and so on, truncated, on the
      // inverted samples, which is what such files have always shown as.
      for (int x = 0; x < width; ++x, out += 3, in += 4) {
        const unsigned k = in[3];
        out[0] = static_cast<std::uint8_t>(k * in[2] / 255);
        out[1] = static_cast<std::uint8_t>(k * in[1] / 255);
        out[2] = static_cast<std::uint8_t>(k * in[0] / 255);
      }
      break;
  }
}

}  // namespace

PictureSink::PictureSink(const LoadControl& control) : control_(control), stats_(std::max(1, control.threads)) {}

PictureSink::~PictureSink() { stats_.Abandon(); }

void PictureSink::Begin(const PictureFormat& format) {
  CheckDeclaredSize(format.width, format.height);
  format_ = format;
  if (format_.orientation < 1 || format_.orientation > 8) format_.orientation = 1;
  conversion_ = ColourConversion::For(format_.colour, format_.layout);
  const bool swaps = format_.orientation >= 5;
  raster_.SetSize(swaps ? format_.height : format_.width, swaps ? format_.width : format_.height);
  direct_ = format_.layout == PixelLayout::Bgr8 && !conversion_ && format_.orientation == 1;
  const std::size_t width = static_cast<std::size_t>(format_.width);
  if (!direct_) {
    scratch_.assign(width * BytesPerPixel(format_.layout), 0);
    converted_.assign(width * 4, 0);
  }
  countsAsRowsCome_ = format_.topDown && format_.orientation <= 2;
  if (countsAsRowsCome_) stats_.Begin(raster_);
  begun_ = true;
}

std::uint8_t* PictureSink::Row(int y) noexcept { return direct_ ? raster_.ScanLine(y) : scratch_.data(); }

void PictureSink::RowDone(int y) noexcept {
  if (!direct_) {
    const int width = format_.width;
    const bool alpha = HasAlpha(format_.layout);
    std::uint8_t* bgr = converted_.data();
    if (conversion_) {
      conversion_->Convert(scratch_.data(), bgr, width);
    } else {
      ToBgrOrBgra(format_.layout, scratch_.data(), width, bgr);
    }
    // In place: each pixel's three bytes are written after its four are read.
    if (alpha) FlattenOntoWhite(bgr, width, bgr);
    PlaceRow(y, bgr);
  }
  if (countsAsRowsCome_) stats_.RowsDone(y + 1);
}

void PictureSink::SplitRows(int first) {
  if (countsAsRowsCome_) stats_.SplitAt(first);
}

void PictureSink::RowsBelowDone(int rows) noexcept {
  if (countsAsRowsCome_) stats_.RowsBelowDone(rows);
}

void PictureSink::PlaceRow(int y, const std::uint8_t* bgr) noexcept {
  const int width = format_.width;
  const RowPlace place = PlaceOf(format_.orientation, format_.width, format_.height, y);
  if (place.dx == 1) {
    std::memcpy(raster_.ScanLine(place.y) + 3 * static_cast<std::size_t>(place.x), bgr,
                3 * static_cast<std::size_t>(width));
    return;
  }
  const std::ptrdiff_t step = 3 * place.dx + static_cast<std::ptrdiff_t>(raster_.Stride()) * place.dy;
  std::uint8_t* out = raster_.ScanLine(place.y) + 3 * static_cast<std::ptrdiff_t>(place.x);
  for (int x = 0; x < width; ++x, out += step, bgr += 3) {
    out[0] = bgr[0];
    out[1] = bgr[1];
    out[2] = bgr[2];
  }
}

LoadResult PictureSink::Finish() {
  LoadResult result;
  if (countsAsRowsCome_) {
    result.stats = stats_.Finish();
  } else {
    result.stats = pipeline::StatsOf(raster_, std::max(1, control_.threads));
  }
  result.raster = std::move(raster_);
  begun_ = false;
  return result;
}

}  // namespace morlinde::load
