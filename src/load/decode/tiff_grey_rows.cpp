// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiff_grey_rows.h"

#include <cstring>
#include <string>
#include <vector>

#include "decoders.h"

namespace morlinde::load {

bool ReadsAsGreyRows(TIFF* tif) {
  std::uint16_t photometric = 0;
  std::uint16_t samples = 0;
  std::uint16_t bits = 0;
  std::uint16_t format = 0;
  std::uint16_t orientation = 0;
  std::uint16_t compression = 0;
  std::uint32_t profile_length = 0;
  void* profile = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  // A profile goes with the RGBA road, where the toolkit converts 32-bit
  // pixels; old-style JPEG needs the set-up that road does.
  const bool profiled = TIFFGetField(tif, TIFFTAG_ICCPROFILE, &profile_length, &profile) != 0;
  return !TIFFIsTiled(tif) && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
         samples == 1 && (bits == 1 || bits == 8) && format == SAMPLEFORMAT_UINT &&
         orientation == ORIENTATION_TOPLEFT && compression != COMPRESSION_OJPEG && !profiled;
}

namespace {

// The eight grey bytes of each byte of bilevel pixels, leftmost pixel in
// the high bit.
class BitExpander {
 public:
  explicit BitExpander(bool white_is_zero) {
    const uchar one = white_is_zero ? 0 : 255;
    for (int byte = 0; byte < 256; ++byte) {
      for (int bit = 0; bit < 8; ++bit) table_[byte][bit] = (byte >> (7 - bit)) & 1 ? one : uchar(255 - one);
    }
  }

  void Expand(const uchar* bits, std::uint32_t width, uchar* grey) const {
    const std::uint32_t whole = width / 8;
    for (std::uint32_t i = 0; i < whole; ++i) std::memcpy(grey + 8 * i, table_[bits[i]], 8);
    if (width % 8) std::memcpy(grey + 8 * whole, table_[bits[whole]], width % 8);
  }

 private:
  uchar table_[256][8];
};

}  // namespace

// Bilevel pixels become grey bytes, not a one-bit image: the toolkit turns
// one-bit rows into colour twenty times slower than grey ones.
QImage ReadGreyRows(const TiffReader& reader) {
  TIFF* const tif = reader.Get();
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bits = 0;
  std::uint16_t photometric = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  const bool white_is_zero = photometric == PHOTOMETRIC_MINISWHITE;

  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_Grayscale8);
  if (image.isNull()) {
    throw DecodeError("not enough memory for " + std::to_string(width) + "x" + std::to_string(height) + " pixels");
  }
  const std::uint64_t row_bytes = TIFFScanlineSize64(tif);
  if (row_bytes != (static_cast<std::uint64_t>(width) * bits + 7) / 8) throw DecodeError("unexpected row layout");
  if (bits == 1) {
    const BitExpander expander(white_is_zero);
    std::vector<uchar> packed(row_bytes);
    for (std::uint32_t y = 0; y < height; ++y) {
      if (TIFFReadScanline(tif, packed.data(), y, 0) < 0) reader.Fail("the pixel data cannot be read");
      expander.Expand(packed.data(), width, image.scanLine(static_cast<int>(y)));
    }
    return image;
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    uchar* row = image.scanLine(static_cast<int>(y));
    if (TIFFReadScanline(tif, row, y, 0) < 0) reader.Fail("the pixel data cannot be read");
    if (white_is_zero) {
      for (std::uint32_t x = 0; x < width; ++x) row[x] = static_cast<uchar>(255 - row[x]);
    }
  }
  return image;
}

}  // namespace morlinde::load
