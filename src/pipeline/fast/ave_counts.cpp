// SPDX-License-Identifier: GPL-3.0-or-later
#include "ave_counts.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "fast_kernels.h"
#include "ordered_sum.h"

namespace morlinde::pipeline {

// Gets the mean and deviation of Y, U and V from one table of byte counts per chunk. Chunks are
// cut by pixel number, and ForEachPiece turns a chunk back into stretches of rows for both
// counting and replaying. Count writes only its own chunk's table, so distinct chunks need no
// lock, but all must be counted before Finish reads them. Finish takes the means first, because
// the squared differences are measured from them.
AveCounts::AveCounts(int width, int height) : width_(width), height_(height) {
  const std::int64_t pixels = width > 0 && height > 0 ? std::int64_t{width} * height : 0;
  // Rounded up: 32769 pixels make two chunks, the second holding one pixel.
  chunks_ = static_cast<std::size_t>((pixels + kChunkPixels - 1) / kChunkPixels);
  counts_.reset(static_cast<Counts*>(AllocateBig(chunks_ * sizeof(Counts))));
  if (!counts_) throw std::bad_alloc();
}

int AveCounts::RowsNeeded(std::size_t c) const {
  const std::int64_t pixels = std::int64_t{width_} * height_;
  const std::int64_t end = std::min(pixels, static_cast<std::int64_t>(c + 1) * kChunkPixels);
  // The row of the chunk's last pixel, plus one: at width 1000 chunk 0 ends with pixel 32767 in
  // row 32, so 33 rows are needed.
  return static_cast<int>((end - 1) / width_ + 1);
}

template <typename Piece>
void AveCounts::ForEachPiece(std::size_t c, Piece piece) const {
  const std::int64_t pixels = std::int64_t{width_} * height_;
  std::int64_t at = static_cast<std::int64_t>(c) * kChunkPixels;
  const std::int64_t end = std::min(pixels, at + kChunkPixels);
  while (at < end) {
    const int row = static_cast<int>(at / width_);
    const int x = static_cast<int>(at % width_);
    // At width 1000 chunk 1 starts in row 32 at x 768, so its first piece is 232 pixels.
    const int count = static_cast<int>(std::min<std::int64_t>(end - at, width_ - x));
    piece(row, x, count);
    at += count;
  }
}

void AveCounts::Count(const Raster24& bmp, std::size_t c) {
  const FastKernels& k = ActiveKernels();
  std::array<std::uint32_t, 1536> halves{};
  ForEachPiece(c, [&](int row, int x, int count) { k.countYuvRow(bmp.ScanLine(row) + 3 * x, count, halves.data()); });
  Counts& out = counts_[c];
  // Assigned, not added, since counts_ starts unset. A chunk's 32768 pixels at most cannot
  // overflow 32 bits.
  for (int i = 0; i < 768; ++i) out[i] = halves[i] + halves[768 + i];
}

PictureStats AveCounts::Finish(const Raster24& bmp) const {
  PictureStats st;
  if (chunks_ == 0) return st;  // no pixels: mean and deviation have no value; zero means no shift
  const double W = width_, H = height_;

  std::int64_t sum[3] = {};
  for (std::size_t c = 0; c < chunks_; ++c) {
    const Counts& n = counts_[c];
    for (int comp = 0; comp < 3; ++comp) {
      std::int64_t s = 0;
      for (int k = 1; k < 256; ++k) s += std::int64_t{k} * n[256 * comp + k];
      sum[comp] += s;
    }
  }
  // Divided by W and then by H as in CalcAveFast; one division by the product could round
  // differently.
  st.AveY = (static_cast<double>(sum[0]) / W) / H;
  st.AveU = (static_cast<double>(sum[1]) / W) / H;
  st.AveV = (static_cast<double>(sum[2]) / W) / H;

  // A squared difference depends only on the byte: 256 terms a component,
  // each formed as the two-pass form forms it.
  const double ave[3] = {st.AveY, st.AveU, st.AveV};
  double sigma[3];
  std::vector<std::uint8_t> planes(static_cast<std::size_t>(kChunkPixels) * 3);
  for (int comp = 0; comp < 3; ++comp) {
    double term[256];
    for (int i = 0; i < 256; ++i) {
      const double d = i - ave[comp];
      term[i] = d * d;
    }
    const FastKernels& k = ActiveKernels();
    const double squares = SumInOrder(
        term, chunks_, [&](std::size_t c) { return counts_[c].data() + 256 * comp; },
        [&](std::size_t c) {
          std::uint8_t* Y = planes.data();
          std::uint8_t* U = Y + kChunkPixels;
          std::uint8_t* V = U + kChunkPixels;
          std::size_t done = 0;
          ForEachPiece(c, [&](int row, int x, int count) {
            k.bgrToYuvRow(bmp.ScanLine(row) + 3 * x, count, Y + done, U + done, V + done);
            // Pieces are packed end to end, so the replay sees the chunk's pixels in order across
            // row ends.
            done += static_cast<std::size_t>(count);
          });
          // The span stops at done because the last chunk may be short, and it points into planes,
          // which the next replayed chunk overwrites.
          return std::span<const std::uint8_t>(planes.data() + comp * kChunkPixels, done);
        });
    sigma[comp] = std::sqrt((squares / W) / H);
  }
  st.SigmaY = sigma[0];
  st.SigmaU = sigma[1];
  st.SigmaV = sigma[2];
  return st;
}

}  // namespace morlinde::pipeline
