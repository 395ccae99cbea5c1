// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The PNG decoder with a view of libpng's own heap, for the tests that show
// a hostile chunk is refused before libpng allocates for it.

#include <cstddef>

#include "decode_limits.h"
#include "decoders.h"

namespace morlinde::load {

// The most heap libpng may hold at once during one decode (its chunk data,
// a colour profile, the inflater's window and a few rows); a request beyond
// it fails as if memory had run out.  The picture's own pixels are not in
// it.
inline constexpr std::size_t kPngLibraryHeapBudget = 4 * std::size_t{kMaxChunkBytes};

struct PngLibraryHeap {
  std::size_t peak_bytes = 0;  // the most libpng held at once
};

// DecodePng, telling in *heap (when not null) how much libpng held.
void DecodePng(ByteSource& file, PictureSink& sink, PngLibraryHeap* heap);

}  // namespace morlinde::load
