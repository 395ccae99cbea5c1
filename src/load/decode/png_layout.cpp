// SPDX-License-Identifier: GPL-3.0-or-later
#include "png_layout.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "decode_limits.h"

namespace morlinde::load {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t Be32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

bool IsType(const std::uint8_t* p, const char* type) { return std::memcmp(p, type, 4) == 0; }

}  // namespace

PngLayout ReadPngLayout(ByteSource& file, IdatCount count) {
  PngLayout layout;
  const std::uint64_t size = file.Size();
  // The signature, the first chunk's head and a whole IHDR's data.
  std::uint8_t head[sizeof kSignature + 8 + 13] = {};
  const std::size_t got = file.Read(0, head);
  if (got < sizeof kSignature || std::memcmp(head, kSignature, sizeof kSignature) != 0) return layout;
  layout.signature_ok = true;
  if (got == sizeof head && IsType(head + 12, "IHDR") && Be32(head + 8) == 13) {
    const std::uint8_t* data = head + 16;
    layout.has_header = true;
    layout.width = Be32(data);
    layout.height = Be32(data + 4);
    layout.bit_depth = data[8];
    layout.colour_type = data[9];
    layout.interlaced = data[12] == 1;
  }
  if (count == IdatCount::UntilExplained && (!layout.has_header || PngSizeExplained(layout, 0))) return layout;

  std::uint64_t at = sizeof kSignature;
  // Each step moves at least 12 bytes on, so the walk ends within the file.
  while (size - at >= 8) {
    std::uint8_t chunk[8];
    if (file.Read(at, chunk) < sizeof chunk) break;
    const std::uint32_t length = Be32(chunk);
    const std::uint64_t data_at = at + 8;
    const std::uint64_t available = size - data_at;
    if (IsType(chunk + 4, "IDAT")) {
      layout.idat_bytes += static_cast<long long>(std::min<std::uint64_t>(length, available));
      if (count == IdatCount::UntilExplained && PngSizeExplained(layout, layout.idat_bytes)) break;
    }
    if (IsType(chunk + 4, "IEND")) break;
    // A length past 2^31 is no PNG length; the decoder says so itself.
    if (length > 0x7fffffffu || available < std::uint64_t{length} + 4) break;
    at = data_at + length + 4;
  }
  return layout;
}

bool PngSizeExplained(const PngLayout& layout, long long idat_bytes) {
  const int bits = PngBitsPerPixel(layout.colour_type, layout.bit_depth);
  if (bits == 0) return true;
  const long long width = layout.width;
  const long long height = layout.height;
  // Past the pixel bound the picture is refused for its size, which says
  // more than this rule; and 32-bit sides would overflow the product.
  if (width <= 0 || height <= 0 || height > kMaxPicturePixels / width) return true;
  const long long raw = PngRawBytes(width, height, bits, layout.interlaced);
  return SizeExplainedByFile(width * height, raw, idat_bytes, kDeflateBytesPerByte);
}

int PngBitsPerPixel(int colour_type, int bit_depth) {
  int channels = 0;
  switch (colour_type) {
    case 0:
      channels = 1;
      break;  // grey
    case 2:
      channels = 3;
      break;  // red, green, blue
    case 3:
      channels = 1;
      break;  // palette index
    case 4:
      channels = 2;
      break;  // grey, alpha
    case 6:
      channels = 4;
      break;  // red, green, blue, alpha
    default:
      return 0;
  }
  if (bit_depth != 1 && bit_depth != 2 && bit_depth != 4 && bit_depth != 8 && bit_depth != 16) return 0;
  return channels * bit_depth;
}

long long PngRawBytes(long long width, long long height, int bits_per_pixel, bool interlaced) {
  const auto rows_of = [bits_per_pixel](long long columns, long long rows) {
    if (columns <= 0 || rows <= 0) return 0LL;
    // A header's 32-bit sides can ask for more bytes than 64 bits count:
    // such a picture is far past every bound, so the count saturates.
    const long long per_row = 1 + (columns * bits_per_pixel + 7) / 8;
    if (rows > std::numeric_limits<long long>::max() / per_row) return std::numeric_limits<long long>::max();
    return rows * per_row;
  };
  if (!interlaced) return rows_of(width, height);
  // Adam7: where each of the seven passes starts and how far it steps.
  static constexpr int kStartX[7] = {0, 4, 0, 2, 0, 1, 0};
  static constexpr int kStartY[7] = {0, 0, 4, 0, 2, 0, 1};
  static constexpr int kStepX[7] = {8, 8, 4, 4, 2, 2, 1};
  static constexpr int kStepY[7] = {8, 8, 8, 4, 4, 2, 2};
  long long total = 0;
  for (int pass = 0; pass < 7; ++pass) {
    const long long columns = (width - kStartX[pass] + kStepX[pass] - 1) / kStepX[pass];
    const long long rows = (height - kStartY[pass] + kStepY[pass] - 1) / kStepY[pass];
    const long long bytes = rows_of(columns, rows);
    if (bytes > std::numeric_limits<long long>::max() - total) return std::numeric_limits<long long>::max();
    total += bytes;
  }
  return total;
}

}  // namespace morlinde::load
