// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a PNG file declares before any of it is decompressed: the header and
// how many bytes of compressed picture data it holds.  Read by walking the
// chunk headers through the source, so a decoder can refuse a size the data
// cannot explain before it allocates for it.

#include <cstdint>

#include "byte_source.h"

namespace morlinde::load {

struct PngLayout {
  bool signature_ok = false;
  bool has_header = false;  // the first chunk is a 13-byte IHDR
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  bool interlaced = false;
  // The IDAT bytes counted; a chunk cut off by the end of the file counts
  // with the bytes it still has.
  long long idat_bytes = 0;
};

// How far the chunk walk goes.  UntilExplained stops as soon as the IDAT
// bytes counted explain the declared size (and does not walk at all for a
// picture small enough to be decoded whatever its data), so a file padded
// with chunks after its picture costs nothing; Whole counts every IDAT
// chunk up to IEND.
enum class IdatCount { UntilExplained, Whole };

// Never throws on a malformed file and never reads outside it; the walk
// stops at IEND or at the first chunk that does not fit.  A read the system
// refuses throws DecodeError.
PngLayout ReadPngLayout(ByteSource& file, IdatCount count = IdatCount::UntilExplained);

// Bits a pixel takes in the file for the colour type and bit depth, or 0
// when the pair is no PNG kind.
int PngBitsPerPixel(int colour_type, int bit_depth);

// The size of the picture's unfiltered data: every row with its filter
// byte, the seven reduced pictures added up when it is interlaced.  This is
// what the IDAT data inflates to.
long long PngRawBytes(long long width, long long height, int bits_per_pixel, bool interlaced);

// Whether idat_bytes of deflated data can hold the declared picture, by
// SizeExplainedByFile.  A colour type and depth that are no PNG kind count
// as explained: libpng refuses the header itself.
bool PngSizeExplained(const PngLayout& layout, long long idat_bytes);

}  // namespace morlinde::load
