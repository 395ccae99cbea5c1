// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharpen.h"

#include "byte_store.h"
#include "filter_rows.h"
#include "methods.h"
#include "smooth.h"

namespace morlinde::pipeline {
namespace {

// The rows add to -12, 0, 24, 0 and -12, so the total is 0 and flat areas keep their brightness.
// CalcW2 writes the centre's 20 out itself and does not read it here.
constexpr int kWeightedK[5][5] = {
    {-1, -3, -4, -3, -1}, {-3, 0, 6, 0, -3}, {-4, 6, 20, 6, -4}, {-3, 0, 6, 0, -3}, {-1, -3, -4, -3, -1},
};

}  // namespace

// The weights of each kernel add to 1 apart from rounding. With c = 0.9, AllDirections3 has 1.8 at
// the centre and eight neighbours of -0.1. None gives 1.0 everywhere, which is a copy only with a
// 1x1 window.
double CalcW2(double c, Sharpening method, int size, int J, int I) {
  const int h = size / 2;
  const bool centre = I == h && J == h;
  switch (method) {
    case Sharpening::AllDirections3:
      return centre ? (c * 8.0) / 9.0 + 1.0 : c / -9.0;
    case Sharpening::AllDirections5:
      return centre ? (c * 24.0) / 25.0 + 1.0 : c / -25.0;
    case Sharpening::AllDirectionsS5:
      return centre ? (c * 20.0) / 21.0 + 1.0 : (c * kWeightedK[I][J]) / 21.0;
    case Sharpening::None:
      break;
  }
  return 1.0;
}

void CnvEdge(BlockScratch& b, std::uint8_t* R, std::uint8_t* G, std::uint8_t* B, int x, double c, Sharpening method,
             int size, int width) {
  GetBlock2(b, x, size, width);
  // The sums run row by row in double and no half is added before StoreByte, so 99.9 is stored as
  // 99.
  double sumR = 0.0, sumG = 0.0, sumB = 0.0;
  for (int I = 0; I < size; ++I) {
    for (int J = 0; J < size; ++J) {
      const double w = CalcW2(c, method, size, J, I);
      sumR += b.RR[I * size + J] * w;
      sumG += b.GG[I * size + J] * w;
      sumB += b.BB[I * size + J] * w;
    }
  }
  *R = StoreByte(sumR);
  *G = StoreByte(sumG);
  *B = StoreByte(sumB);
}

void ImgEdgeRows(const ViewerState& s, const Raster24& input, Raster24& output, int W, int H, int width, int height,
                 int rowBegin, int rowEnd) {
  // Looked up once per band; a zero CoefE gives size 1, so the single weight 1.0 copies the pixel.
  const MethodChoice<Sharpening> m = LookupEdge(s.Edge, s.CoefE);
  FilterRows(s, input, output, W, H, width, height, m.n, rowBegin, rowEnd,
             [&](BlockScratch& b, int c, std::uint8_t* R, std::uint8_t* G, std::uint8_t* B) {
               CnvEdge(b, R, G, B, c, s.CoefE, m.method, m.n, width);
             });
}

void ImgEdge(const ViewerState& s, const Raster24& input, Raster24& output, int W, int H, int width, int height) {
  ImgEdgeRows(s, input, output, W, H, width, height, 0, height);
}

}  // namespace morlinde::pipeline
