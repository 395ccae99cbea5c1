// SPDX-License-Identifier: GPL-3.0-or-later
#include "colour.h"

#include <cmath>
#include <cstdint>

#include "byte_store.h"
#include "colour_fast.h"
#include "fast_options.h"

namespace morlinde::pipeline {

// The 128.5 is the chroma offset 128 plus the rounding half that StoreByte leaves out. Pure blue
// reaches 127.5 + 128.5 = 256 in U, which StoreByte cuts to 255.
void RgbToYuv(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t* Y, std::uint8_t* U, std::uint8_t* V) {
  const double r = R, g = G, b = B;
  *Y = StoreByte(((0.299 * r + 0.587 * g) + 0.114 * b) + 0.5);
  *U = StoreByte(((-0.169 * r + -0.331 * g) + 0.5 * b) + 128.5);
  *V = StoreByte(((0.5 * r + -0.419 * g) + -0.081 * b) + 128.5);
}

void YuvToRgb(std::uint8_t Y, std::uint8_t U, std::uint8_t V, std::uint8_t* R, std::uint8_t* G, std::uint8_t* B) {
  // Chroma is centred on zero first, so 128 means no colour. The sums can leave the byte range: Y
  // = V = 255 gives R = 255 + 1.402 * 127 + 0.5 = 433.554, stored as 255.
  const double u = static_cast<double>(static_cast<int>(U) - 128);
  const double v = static_cast<double>(static_cast<int>(V) - 128);
  const double y = Y;
  *R = StoreByte((y + 1.402 * v) + 0.5);
  *G = StoreByte(((y + -0.344 * u) + -0.714 * v) + 0.5);
  *B = StoreByte((y + 1.772 * u) + 0.5);
}

void InitAve(ViewerState& s) {
  s.AveY = s.AveU = s.AveV = 0.0;
  s.SigmaY = s.SigmaU = s.SigmaV = 0.0;
}

void CalcAveReference(const Raster24& bmp, ViewerState& s) {
  const int W = bmp.Width();
  const int H = bmp.Height();
  if (W <= 0 || H <= 0) {
    // Mean and deviation have no value without pixels; zero says "no shift".
    InitAve(s);
    return;
  }

  // Whole-number sums are exact, so the order of the pixels cannot change the means.
  std::int64_t sumY = 0, sumU = 0, sumV = 0;
  for (int y = 0; y < H; ++y) {
    const std::uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      std::uint8_t Y, U, V;
      // Scan lines hold blue, green, red, hence the reversed offsets.
      RgbToYuv(p[3 * x + 2], p[3 * x + 1], p[3 * x], &Y, &U, &V);
      sumY += Y;
      sumU += U;
      sumV += V;
    }
  }
  // Dividing by W and then H keeps the product W * H out of int, where it could overflow.
  s.AveY = (static_cast<double>(sumY) / W) / H;
  s.AveU = (static_cast<double>(sumU) / W) / H;
  s.AveV = (static_cast<double>(sumV) / W) / H;

  // The second pass needs the finished means. These squares are fractional, so their adding order
  // can affect the last bits. Y values 10 and 20 give mean 15, squares 25 + 25, and deviation 5.
  double sqY = 0.0, sqU = 0.0, sqV = 0.0;
  for (int y = 0; y < H; ++y) {
    const std::uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      std::uint8_t Y, U, V;
      RgbToYuv(p[3 * x + 2], p[3 * x + 1], p[3 * x], &Y, &U, &V);
      const double dy = Y - s.AveY;
      const double du = U - s.AveU;
      const double dv = V - s.AveV;
      sqY += dy * dy;
      sqU += du * du;
      sqV += dv * dv;
    }
  }
  s.SigmaY = std::sqrt((sqY / W) / H);
  s.SigmaU = std::sqrt((sqU / W) / H);
  s.SigmaV = std::sqrt((sqV / W) / H);
}

void SetAve(ViewerState& s, const PictureStats& st) {
  s.AveY = st.AveY;
  s.AveU = st.AveU;
  s.AveV = st.AveV;
  s.SigmaY = st.SigmaY;
  s.SigmaU = st.SigmaU;
  s.SigmaV = st.SigmaV;
}

PictureStats AveOf(const ViewerState& s) { return {s.AveY, s.AveU, s.AveV, s.SigmaY, s.SigmaU, s.SigmaV}; }

PictureStats StatsOf(const Raster24& bmp, int threads) {
  // A local state receives the results, because both forms write into a ViewerState; the caller's
  // own state stays untouched.
  ViewerState s;
  if (UseReferencePipeline()) {
    CalcAveReference(bmp, s);
  } else {
    CalcAveFast(bmp, s, threads);
  }
  return AveOf(s);
}

void CalcAve(ViewerState& s) { SetAve(s, StatsOf(s.bmp0, FastThreads())); }

}  // namespace morlinde::pipeline
