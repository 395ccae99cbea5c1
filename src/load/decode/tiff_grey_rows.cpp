// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiff_grey_rows.h"

#include <cstring>
#include <string>
#include <vector>

#include "decoders.h"

namespace morlinde::load {

// Takes single-sample grey scanlines from libtiff and hands them on as one byte a pixel, with 0
// always black. ReadsAsGreyRows only looks at tags; ReadGreyRows relies on its answer, since it
// treats every depth other than 1 bit as 8 and passes no orientation on. For each row it asks the
// sink for a buffer, fills it and reports it done, from the top down, the order in which libtiff
// decodes compressed strips without starting over.
bool ReadsAsGreyRows(TIFF* tif) {
  std::uint16_t photometric = 0;
  std::uint16_t samples = 0;
  std::uint16_t bits = 0;
  std::uint16_t format = 0;
  std::uint16_t orientation = 0;
  std::uint16_t compression = 0;
  std::uint32_t profile_length = 0;
  void* profile = nullptr;
  // Without this tag nothing says whether 0 means black or white, so the picture is left to the
  // other path.
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  // A profile goes with the RGBA road, which has always converted colour
  // rows; old-style JPEG needs the set-up that road does.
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
    const std::uint8_t one = white_is_zero ? 0 : 255;
    for (int byte = 0; byte < 256; ++byte) {
      // With black as zero, byte 0xA0 (10100000) becomes 255, 0, 255, 0, 0, 0, 0, 0; with white as
      // zero, each value is the opposite.
      for (int bit = 0; bit < 8; ++bit) table_[byte][bit] = (byte >> (7 - bit)) & 1 ? one : std::uint8_t(255 - one);
    }
  }

  void Expand(const std::uint8_t* bits, std::uint32_t width, std::uint8_t* grey) const {
    const std::uint32_t whole = width / 8;
    for (std::uint32_t i = 0; i < whole; ++i) std::memcpy(grey + 8 * i, table_[bits[i]], 8);
    // A width of 10 takes 8 pixels from the first byte and 2 from the second, ignoring its padding
    // bits. When the width divides by 8 there is no further byte to read.
    if (width % 8) std::memcpy(grey + 8 * whole, table_[bits[whole]], width % 8);
  }

 private:
  std::uint8_t table_[256][8];
};

}  // namespace

// Bilevel pixels become grey bytes, which the sink spreads into colour
// fastest.
void ReadGreyRows(const TiffReader& reader, PictureSink& sink) {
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

  const std::uint64_t row_bytes = TIFFScanlineSize64(tif);
  // Ten pixels take 2 bytes at 1 bit and 10 at 8 bits. Eight-bit scanlines are decoded directly
  // into the sink's row, so a longer one would write past the pixels.
  if (row_bytes != (static_cast<std::uint64_t>(width) * bits + 7) / 8) throw DecodeError("unexpected row layout");
  PictureFormat format;
  format.width = static_cast<int>(width);
  format.height = static_cast<int>(height);
  format.layout = PixelLayout::Grey8;
  sink.Begin(format);
  const BitExpander expander(white_is_zero);
  // Stays empty for 8-bit pictures, which need no expanding.
  std::vector<std::uint8_t> packed(bits == 1 ? row_bytes : 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = sink.Row(static_cast<int>(y));
    if (bits == 1) {
      if (TIFFReadScanline(tif, packed.data(), y, 0) < 0) reader.Fail("the pixel data cannot be read");
      expander.Expand(packed.data(), width, row);
    } else {
      if (TIFFReadScanline(tif, row, y, 0) < 0) reader.Fail("the pixel data cannot be read");
      if (white_is_zero) {
        for (std::uint32_t x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>(255 - row[x]);
      }
    }
    sink.RowDone(static_cast<int>(y));
    if (sink.Abandoned()) throw DecodeError("the decode was abandoned at row " + std::to_string(y + 1));
  }
}

}  // namespace morlinde::load
