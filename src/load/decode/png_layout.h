// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a PNG file declares before any of it is decompressed: the header and
// how many bytes of compressed picture data it holds.  Read by walking the
// chunk list, so a decoder can refuse a size the data cannot explain before
// it allocates for it.

#include <cstdint>

#include "decoders.h"

namespace morlinde::load {

struct PngLayout {
  bool signature_ok = false;
  bool has_header = false;  // the first chunk is a 13-byte IHDR
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  bool interlaced = false;
  // The IDAT bytes present in the file; a chunk cut off by the end of the
  // file counts with the bytes it still has.
  long long idat_bytes = 0;
};

// Never throws and never reads outside the file; the walk stops at IEND or
// at the first chunk that does not fit.
PngLayout ReadPngLayout(FileData file);

// Bits a pixel takes in the file for the colour type and bit depth, or 0
// when the pair is no PNG kind.
int PngBitsPerPixel(int colour_type, int bit_depth);

// The size of the picture's unfiltered data: every row with its filter
// byte, the seven reduced pictures added up when it is interlaced.  This is
// what the IDAT data inflates to.
long long PngRawBytes(long long width, long long height, int bits_per_pixel, bool interlaced);

}  // namespace morlinde::load
