// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Bringing a picture's colours into sRGB with lcms2: one transform built
// per picture and applied row by row.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pixel_layout.h"

namespace morlinde::load {

// A colour space told by numbers instead of a profile (a PNG's gAMA and
// cHRM chunks).
struct DescribedSpace {
  double decodingGamma = 1.0;  // the exponent that makes the samples linear
  bool hasPrimaries = false;   // else sRGB's primaries and white
  double whiteX = 0, whiteY = 0, redX = 0, redY = 0, greenX = 0, greenY = 0, blueX = 0, blueY = 0;
};

// A colour description by the code points of ITU-T H.273 (AVIF, HEIF and
// JPEG XL carry it): the primaries and the transfer function.  2 is
// "unspecified".  The matrix is the decoder's business: the rows come here
// as R, G, B.
struct Cicp {
  int primaries = 2;
  int transfer = 2;
};

// What a file says about its colours.  An embedded profile that lcms2 can
// read and that fits the pixels wins; then a file that says it is sRGB
// keeps its bytes; then a described space; then the code points.  Nothing
// said: sRGB.
struct ColourDescription {
  std::vector<std::uint8_t> icc;
  bool srgb = false;
  std::optional<DescribedSpace> described;
  std::optional<Cicp> cicp;
};

class ColourConversion {
 public:
  // The conversion of rows of layout into sRGB, or null when the pixels
  // stay as they are: nothing said, sRGB said, a profile lcms2 cannot read
  // or that does not fit the layout, or one that maps every colour of a
  // test grid onto itself (an sRGB profile under another name).
  static std::unique_ptr<ColourConversion> For(const ColourDescription& colour, PixelLayout layout);
  ~ColourConversion();
  ColourConversion(const ColourConversion&) = delete;
  ColourConversion& operator=(const ColourConversion&) = delete;

  // Converts `pixels` pixels of the layout into blue, green, red bytes, or
  // blue, green, red, alpha where the layout has alpha (the alpha taken
  // over, reduced to 8 bits with rounding).
  void Convert(const std::uint8_t* in, std::uint8_t* out, int pixels) const;

 private:
  explicit ColourConversion(void* transform) : transform_(transform) {}
  void* transform_;  // cmsHTRANSFORM
};

}  // namespace morlinde::load
