// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "big_buffer.h"
#include "picture_stats.h"
#include "raster24.h"

namespace morlinde::pipeline {

// CalcAve from how often each Y, U and V byte occurs in each chunk of
// kChunkPixels pixels (in row order, a chunk may begin and end inside a
// row).  Counting is exact in any order, so chunks can be counted on any
// core, and a chunk as soon as its rows are final, while a decoder is still
// writing the rows below.  The first pass's sums come from the counts; the
// second pass, a double sum that depends on the order of its additions, is
// taken from the counts chunk by chunk where that gives the same bits and
// replayed in pixel order where it might not (ordered_sum.h).
class AveCounts {
 public:
  // Few enough pixels that replaying a chunk costs little, enough that the
  // counts of a 24-megapixel picture are about a megabyte.
  static constexpr std::int64_t kChunkPixels = 32768;

  AveCounts(int width, int height);

  std::size_t Chunks() const { return chunks_; }

  // Chunk c reads rows [0, RowsNeeded(c)) only.
  int RowsNeeded(std::size_t c) const;

  // Counts chunk c of bmp (which has the size given at construction).
  // Chunks may be counted in any order, distinct chunks at the same time.
  void Count(const Raster24& bmp, std::size_t c);

  // The statistics once every chunk is counted; bmp is read again only for
  // the chunks whose squared differences are replayed.  A picture without
  // pixels gives zeros.
  PictureStats Finish(const Raster24& bmp) const;

 private:
  // Calls piece(row, first pixel, pixel count) for the stretches of rows
  // that chunk c covers, in order.
  template <typename Piece>
  void ForEachPiece(std::size_t c, Piece piece) const;

  using Counts = std::array<std::uint32_t, 768>;  // Y, then U, then V

  int width_;
  int height_;
  std::size_t chunks_;
  // Left unset until Count writes it whole: a megabyte or two set to zero
  // before the decode would put that work ahead of both cores.
  BigArray<Counts> counts_;
};

}  // namespace morlinde::pipeline
