// SPDX-License-Identifier: GPL-3.0-or-later
// BMP through the toolkit's decoder, behind a look at the header: the
// toolkit pads the rows a short file lacks, so a 2 KB file declaring
// hundreds of millions of pixels would be "loaded" at full size.
#include <cstdint>

#include "decode_limits.h"
#include "decoders.h"

namespace morlinde::load {
namespace {

std::uint32_t Le16(FileData f, std::size_t at) { return f[at] | (f[at + 1] << 8); }
std::uint32_t Le32(FileData f, std::size_t at) {
  return f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) | (static_cast<std::uint32_t>(f[at + 3]) << 24);
}

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// Refuses a header whose pixels the file cannot hold: uncompressed rows must
// be at least half there, run-length rows as far as runs can explain.
void CheckHeader(FileData file) {
  constexpr std::size_t kFileHeader = 14;
  if (file.size() < kFileHeader + 16 || file[0] != 'B' || file[1] != 'M') return;  // the toolkit says why
  const std::uint32_t pixels_at = Le32(file, 10);
  const std::uint32_t info_size = Le32(file, 14);
  long long width = 0;
  long long height = 0;
  std::uint32_t bits = 0;
  std::uint32_t compression = kRgb;
  // The toolkit takes a header of any length on trust and seeks and reads by
  // it, so a few bytes naming a header of hundreds of megabytes cost seconds.
  const bool known_size = info_size == 12 || info_size == 16 || info_size == 40 || info_size == 52 || info_size == 56 ||
                          info_size == 64 || info_size == 108 || info_size == 124;
  if (!known_size) throw DecodeError("the header has an unknown length (" + std::to_string(info_size) + " bytes)");
  if (file.size() < kFileHeader + info_size) throw DecodeError("the header is cut short");
  if (pixels_at > file.size()) throw DecodeError("the pixel data starts past the end of the file");
  if (info_size == 12) {
    width = Le16(file, 18);
    height = Le16(file, 20);
    bits = Le16(file, 24);
  } else {
    width = static_cast<std::int32_t>(Le32(file, 18));
    height = static_cast<std::int32_t>(Le32(file, 22));
    bits = Le16(file, 28);
    if (info_size >= 40) compression = Le32(file, 30);
  }
  if (height < 0) height = -height;  // rows stored top-down
  CheckDeclaredSize(width, height);
  const long long available = static_cast<long long>(file.size() - pixels_at);
  const long long pixels = width * height;
  bool explained = true;
  if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields) {
    const long long row_bytes = (width * bits + 31) / 32 * 4;
    explained = SizeExplainedByFile(pixels, row_bytes * height, available, 2);
  } else if (compression == kRle8 || compression == kRle4) {
    explained = SizeExplainedByFile(pixels, pixels, available, kRlePixelsPerByte);
  }
  if (!explained) {
    throw DecodeError("the file is far too short for the " + std::to_string(width) + "x" + std::to_string(height) +
                      " pixels it declares (" + std::to_string(file.size()) + " bytes)");
  }
}

}  // namespace

QImage DecodeBmp(FileData file) {
  CheckHeader(file);
  return DecodeWithToolkit(file, "bmp");
}

}  // namespace morlinde::load
