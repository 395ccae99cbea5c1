// SPDX-License-Identifier: GPL-3.0-or-later
#include "png_layout.h"

#include <algorithm>
#include <cstring>

namespace morlinde::load {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t Be32(FileData f, std::size_t at) {
  return (static_cast<std::uint32_t>(f[at]) << 24) | (static_cast<std::uint32_t>(f[at + 1]) << 16) |
         (static_cast<std::uint32_t>(f[at + 2]) << 8) | f[at + 3];
}

bool IsType(FileData f, std::size_t at, const char* type) { return std::memcmp(f.data() + at, type, 4) == 0; }

}  // namespace

PngLayout ReadPngLayout(FileData file) {
  PngLayout layout;
  if (file.size() < sizeof kSignature || std::memcmp(file.data(), kSignature, sizeof kSignature) != 0) return layout;
  layout.signature_ok = true;
  std::size_t at = sizeof kSignature;
  bool first = true;
  // Each step moves at least 12 bytes on, so the walk ends within the file.
  while (file.size() - at >= 8) {
    const std::uint32_t length = Be32(file, at);
    const std::size_t data_at = at + 8;
    const std::size_t available = file.size() - data_at;
    if (first) {
      first = false;
      if (IsType(file, at + 4, "IHDR") && length == 13 && available >= 13) {
        layout.has_header = true;
        layout.width = Be32(file, data_at);
        layout.height = Be32(file, data_at + 4);
        layout.bit_depth = file[data_at + 8];
        layout.colour_type = file[data_at + 9];
        layout.interlaced = file[data_at + 12] == 1;
      }
    }
    if (IsType(file, at + 4, "IDAT")) layout.idat_bytes += std::min<std::size_t>(length, available);
    if (IsType(file, at + 4, "IEND")) break;
    // A length past 2^31 is no PNG length; the decoder says so itself.
    if (length > 0x7fffffffu || available < std::size_t{length} + 4) break;
    at = data_at + length + 4;
  }
  return layout;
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
    return rows * (1 + (columns * bits_per_pixel + 7) / 8);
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
    total += rows_of(columns, rows);
  }
  return total;
}

}  // namespace morlinde::load
