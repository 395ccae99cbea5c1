// SPDX-License-Identifier: GPL-3.0-or-later
#include "zoom.h"

#include <algorithm>
#include <cmath>

#include "byte_store.h"
#include "colour.h"
#include "kernels.h"
#include "methods.h"

namespace morlinde::pipeline {

// For an even n the taps run from x0 + 1 - n / 2 to x0 + n / 2, so n = 4 at x0 = 10 reads columns
// 9..12. Nearest fills the whole block with column x0, and columns off the source repeat its edge
// pixel.
void GetBlock(BlockScratch& b, int x0, Interpolation method, int n, int W) {
  for (int k = 0; k < n; ++k) {
    const std::uint8_t* row = b.Line[k];
    for (int j = 0; j < n; ++j) {
      int q = method == Interpolation::Nearest ? x0 : x0 + j + 1 - n / 2;
      q = std::clamp(q, 0, W - 1);
      b.RR[k * n + j] = row[3 * q + 2];
      b.GG[k * n + j] = row[3 * q + 1];
      b.BB[k * n + j] = row[3 * q];
    }
  }
}

// Each tap is weighted by the product of a column weight and a row weight, both taken from its
// distance to (sx, sy). At sx = 10.25 with n = 4 the column distances are 1.25, 0.25, 0.75 and
// 1.75. The sums are not divided by the total weight. sx and sy must not be negative, since the
// casts truncate towards zero.
void CnvZom(BlockScratch& b, std::uint8_t* R, std::uint8_t* G, std::uint8_t* B, double sx, double sy,
            Interpolation method, int n, int W) {
  const int x0 = static_cast<int>(sx);
  const int y0 = static_cast<int>(sy);
  GetBlock(b, x0, method, n, W);
  if (method == Interpolation::Nearest) {
    *R = b.RR[0];
    *G = b.GG[0];
    *B = b.BB[0];
    return;
  }
  double sumR = 0.0, sumG = 0.0, sumB = 0.0;
  for (int k = 0; k < n; ++k) {
    // Distances use the unclamped positions: at an edge the repeated pixel
    // carries the weight of the position beyond it.
    const double wy = CalcW(method, n, std::fabs(static_cast<double>(y0 + k + 1 - n / 2) - sy));
    for (int j = 0; j < n; ++j) {
      const double wx = CalcW(method, n, std::fabs(static_cast<double>(x0 + j + 1 - n / 2) - sx));
      const double w = wx * wy;
      sumR += b.RR[k * n + j] * w;
      sumG += b.GG[k * n + j] * w;
      sumB += b.BB[k * n + j] * w;
    }
  }
  *R = StoreByte(sumR);
  *G = StoreByte(sumG);
  *B = StoreByte(sumB);
}

namespace {

// A shifted component: rounded by the added half, then truncated and clamped
// to 0..255, which is exactly the byte store.
inline std::uint8_t Shift(std::uint8_t c, double coef, double sigma) {
  // A byte of 100 with coef 0.5 and sigma 20 gives 110.5 and stores 110; 250 with coef 1 and sigma
  // 20 gives 270.5 and stores 255.
  return StoreByte((static_cast<double>(c) + coef * sigma) + 0.5);
}

}  // namespace

void ShiftColour(const ViewerState& s, std::uint8_t* R, std::uint8_t* G, std::uint8_t* B) {
  std::uint8_t Y, U, V;
  RgbToYuv(*R, *G, *B, &Y, &U, &V);
  if (s.CoefY != 0.0) Y = Shift(Y, s.CoefY, s.SigmaY);
  if (s.CoefU != 0.0) U = Shift(U, s.CoefU, s.SigmaU);
  if (s.CoefV != 0.0) V = Shift(V, s.CoefV, s.SigmaV);
  YuvToRgb(Y, U, V, R, G, B);
}

void ImgZoomRows(const ViewerState& s, Raster24& output, int W, int H, int width, int rowBegin, int rowEnd) {
  const MethodChoice<Interpolation> m = LookupHokan(s.Hokan);
  const bool shift = HasColourShift(s);
  BlockScratch b;
  for (int r = rowBegin; r < rowEnd; ++r) {
    std::uint8_t* out = output.ScanLine(r);
    // ratio is a percentage: row 150 at ratio 200 with dY = 10 lies at 15000 / 200 - 10 = 65 in
    // the source.
    const double sy = (r * 100.0) / static_cast<double>(s.ratio) - static_cast<double>(s.dY);
    // Tested before the cast to int, because -0.5 would truncate to 0 and pass for the first
    // source row.
    const bool rowOn = 0.0 <= sy && sy < H;
    if (rowOn) {
      const int y0 = static_cast<int>(sy);
      for (int k = 0; k < m.n; ++k) {
        int q = m.method == Interpolation::Nearest ? y0 : y0 + k + 1 - m.n / 2;
        q = std::clamp(q, 0, H - 1);
        b.Line[k] = s.bmp0.ScanLine(q);
      }
    }
    for (int c = 0; c < width; ++c) {
      const double sx = (c * 100.0) / static_cast<double>(s.ratio) - static_cast<double>(s.dX);
      // rowOn also guards b.Line, which is not set for a row off the picture.
      if (rowOn && 0.0 <= sx && sx < W) {
        std::uint8_t R, G, B;
        CnvZom(b, &R, &G, &B, sx, sy, m.method, m.n, W);
        if (shift) ShiftColour(s, &R, &G, &B);
        out[3 * c] = B;
        out[3 * c + 1] = G;
        out[3 * c + 2] = R;
      } else {
        out[3 * c] = out[3 * c + 1] = out[3 * c + 2] = 128;
      }
    }
  }
}

void ImgZoom(const ViewerState& s, Raster24& output, int W, int H, int width, int height) {
  ImgZoomRows(s, output, W, H, width, 0, height);
}

}  // namespace morlinde::pipeline
