// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>
#include <cstdint>
#include <string>

#include "encoders.h"
#include "errors.h"

namespace morlinde::imageio {
namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch

void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

// Low byte first whatever the host's byte order: 2835 (0x0b13) becomes 13 0b 00 00.
void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A short write counts as failure too, so callers need no check of their own.
void WriteAll(QIODevice& device, const void* data, std::size_t bytes) {
  if (device.write(static_cast<const char*>(data), static_cast<qint64>(bytes)) != static_cast<qint64>(bytes)) {
    throw platform::PlatformError(device.errorString().toStdString());
  }
}

}  // namespace

void WriteBmp(const Raster24& picture, QIODevice& device, const RowsDone& rowsDone) {
  const std::size_t row_bytes = static_cast<std::size_t>(picture.Width()) * 3;
  const std::size_t file_stride = Raster24::StrideFor(picture.Width());
  // Widened to 64 bits before multiplying, so the product cannot wrap ahead of the check below.
  const std::uint64_t pixel_bytes = static_cast<std::uint64_t>(file_stride) * picture.Height();
  // The file size field has 32 bits and counts both headers; checking before the first write
  // leaves the device untouched on refusal.
  if (pixel_bytes + kFileHeaderBytes + kInfoHeaderBytes > 0xffffffffu) {
    throw platform::PlatformError("the picture is too large for a BMP file");
  }

  // Zeroed, so the fields not set below, such as compression and palette size, read as 0:
  // uncompressed, no palette.
  std::array<std::uint8_t, kFileHeaderBytes + kInfoHeaderBytes> header{};
  std::uint8_t* h = header.data();
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, static_cast<std::uint32_t>(pixel_bytes) + kFileHeaderBytes + kInfoHeaderBytes);
  // The pixels start right after both headers, at byte 54.
  Put32(h + 10, kFileHeaderBytes + kInfoHeaderBytes);
  Put32(h + 14, kInfoHeaderBytes);
  Put32(h + 18, static_cast<std::uint32_t>(picture.Width()));
  Put32(h + 22, static_cast<std::uint32_t>(picture.Height()));  // positive: rows stored bottom-up
  Put16(h + 26, 1);                                             // planes
  Put16(h + 28, 24);                                            // bits a pixel
  Put32(h + 34, static_cast<std::uint32_t>(pixel_bytes));
  Put32(h + 38, kPixelsPerMetre);
  Put32(h + 42, kPixelsPerMetre);
  WriteAll(device, header.data(), header.size());

  // The raster's padding bytes are never written by the pipeline, so the
  // file gets zeros there instead of whatever the memory held.
  const std::array<std::uint8_t, 3> zeros{};
  // Last row first, as the positive height in the header promises.
  for (int y = picture.Height() - 1; y >= 0; --y) {
    WriteAll(device, picture.ScanLine(y), row_bytes);
    // Rows end on a multiple of four bytes, so a width of 3 gives 9 bytes and 3 zeros.
    if (file_stride > row_bytes) WriteAll(device, zeros.data(), file_stride - row_bytes);
    // Counts rows written, not y: with 10 rows, y = 9 tells 1 and y = 0 tells 10. A stop leaves
    // the rows so far in the device.
    if (rowsDone && !rowsDone(picture.Height() - y)) throw EncodeStopped{};
  }
}

}  // namespace morlinde::imageio
