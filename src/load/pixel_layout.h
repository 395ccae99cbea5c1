// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace morlinde::load {

// The byte layouts decoders hand rows in.  Alpha is straight (not
// premultiplied); 16-bit samples are in the machine's byte order.
enum class PixelLayout {
  Bgr8,
  Grey8,
  Bgra8,
  Rgb16,
  Rgba16,
  Grey16,
  GreyAlpha16,
  // Adobe's inverted CMYK (255 is no ink), for a profile that describes it.
  InvertedCmyk8,
};

constexpr int BytesPerPixel(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Bgr8:
      return 3;
    case PixelLayout::Grey8:
      return 1;
    case PixelLayout::Bgra8:
    case PixelLayout::InvertedCmyk8:
    case PixelLayout::GreyAlpha16:
      return 4;
    case PixelLayout::Rgb16:
      return 6;
    case PixelLayout::Rgba16:
      return 8;
    case PixelLayout::Grey16:
      return 2;
  }
  return 0;
}

constexpr bool HasAlpha(PixelLayout layout) {
  return layout == PixelLayout::Bgra8 || layout == PixelLayout::Rgba16 || layout == PixelLayout::GreyAlpha16;
}

constexpr bool IsGrey(PixelLayout layout) {
  return layout == PixelLayout::Grey8 || layout == PixelLayout::Grey16 || layout == PixelLayout::GreyAlpha16;
}

}  // namespace morlinde::load
