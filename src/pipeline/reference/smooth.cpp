// SPDX-License-Identifier: GPL-3.0-or-later
#include "smooth.h"

#include <algorithm>

#include "byte_store.h"
#include "filter_rows.h"
#include "methods.h"

namespace morlinde::pipeline {
namespace {

// The outer product of 1 4 6 4 1 with itself, over 256: the centre is 6 * 6 / 256 = 0.140625. The
// entries sum to 1, so the kernel keeps the overall brightness.
constexpr double kGauss5[5][5] = {
    {0.00390625, 0.015625, 0.0234375, 0.015625, 0.00390625}, {0.015625, 0.0625, 0.09375, 0.0625, 0.015625},
    {0.0234375, 0.09375, 0.140625, 0.09375, 0.0234375},      {0.015625, 0.0625, 0.09375, 0.0625, 0.015625},
    {0.00390625, 0.015625, 0.0234375, 0.015625, 0.00390625},
};

}  // namespace

double CalcW3(Smoothing method, int size, int J, int I) {
  const int h = size / 2;
  switch (method) {
    case Smoothing::MovingAverage3:
      return 1.0 / 9.0;
    case Smoothing::MovingAverage5:
      return 1.0 / 25.0;
    case Smoothing::Gaussian3:
      // The centre, four sides and four corners add up to 0.25 + 4 * 0.125 + 4 * 0.0625 = 1.
      if (I == h && J == h) return 0.25;
      if ((I == h) != (J == h)) return 0.125;
      return 0.0625;
    case Smoothing::Gaussian5:
      return kGauss5[I][J];
    default:
      // This leaves a pixel unchanged only with a 1 x 1 block; a larger block would add its pixels
      // up.
      return 1.0;
  }
}

void GetBlock2(BlockScratch& b, int x, int size, int width) {
  const int h = size / 2;
  for (int I = 0; I < size; ++I) {
    const std::uint8_t* row = b.Line[I];
    for (int J = 0; J < size; ++J) {
      // Columns off the raster repeat the edge pixel: x = 0 with size 3 asks for -1, 0, 1 and
      // reads 0, 0, 1. width must be at least 1, or the clamp has no valid range.
      const int k = std::clamp(x - h + J, 0, width - 1);
      b.RR[I * size + J] = row[3 * k + 2];
      b.GG[I * size + J] = row[3 * k + 1];
      b.BB[I * size + J] = row[3 * k];
    }
  }
}

void CnvAve(BlockScratch& b, std::uint8_t* R, std::uint8_t* G, std::uint8_t* B, int x, Smoothing method, int size,
            int width) {
  GetBlock2(b, x, size, width);
  double sumR = 0.0, sumG = 0.0, sumB = 0.0;
  for (int I = 0; I < size; ++I) {
    for (int J = 0; J < size; ++J) {
      const double w = CalcW3(method, size, J, I);
      sumR += b.RR[I * size + J] * w;
      sumG += b.GG[I * size + J] * w;
      sumB += b.BB[I * size + J] * w;
    }
  }
  // Truncated, not rounded: a uniform 5 under the 3x3 mean becomes 4.
  *R = StoreByte(sumR);
  *G = StoreByte(sumG);
  *B = StoreByte(sumB);
}

// Only pointers are stored, so input must stay in place while the block is read. At r = 0 with n =
// 5 the rows -2..2 become 0, 0, 0, 1, 2.
void SetFilterRows(BlockScratch& b, const Raster24& input, int r, int n, int height) {
  for (int I = 0; I < n; ++I) {
    const int q = std::clamp(r - n / 2 + I, 0, height - 1);
    b.Line[I] = input.ScanLine(q);
  }
}

void ImgAvePassRows(const ViewerState& s, const Raster24& input, Raster24& output, int W, int H, int width, int height,
                    int rowBegin, int rowEnd) {
  const MethodChoice<Smoothing> m = LookupAve(s.Ave);
  FilterRows(s, input, output, W, H, width, height, m.n, rowBegin, rowEnd,
             [&](BlockScratch& b, int c, std::uint8_t* R, std::uint8_t* G, std::uint8_t* B) {
               CnvAve(b, R, G, B, c, m.method, m.n, width);
             });
}

void ImgAve(const ViewerState& s, Raster24& input, Raster24& output, int W, int H, int width, int height) {
  if (s.AveNum <= 0) return;
  for (int pass = 0; pass < s.AveNum; ++pass) {
    // The pass finishes before the copy back because later rows still read the unsmoothed rows
    // above them as neighbours.
    ImgAvePassRows(s, input, output, W, H, width, height, 0, height);
    input.CopyFrom(output);
  }
}

}  // namespace morlinde::pipeline
