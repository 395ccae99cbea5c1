// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The benchmark workloads: photo-like source pictures, the image-area sizes
// and ratios, and the processing modes compared.

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "methods.h"
#include "raster24.h"
#include "viewer_state.h"

namespace morlinde::bench {

// Smooth shading, hard-edged shapes and a little sensor noise: enough
// structure that no sum is trivially uniform.
inline void FillPhotoLike(Raster24& r, int w, int h, std::uint32_t seed = 1) {
  r.SetSize(w, h);
  // Each shading term depends on one column or one row, so the sines and cosines are worked out 3
  // * (w + h) times instead of for every pixel.
  std::vector<double> cx(static_cast<std::size_t>(w) * 3), cy(static_cast<std::size_t>(h) * 3);
  for (int x = 0; x < w; ++x)
    for (int c = 0; c < 3; ++c) cx[3 * x + c] = 50.0 * std::sin(x / (61.0 + 17 * c)) + 20.0 * std::cos(x / 7.3);
  for (int y = 0; y < h; ++y)
    for (int c = 0; c < 3; ++c) cy[3 * y + c] = 45.0 * std::cos(y / (83.0 + 11 * c)) + 128.0;
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = r.ScanLine(y);
    // Rows 0 to 96 of every 291 carry boxes, 131 columns wide with gaps as wide.
    const bool band = (y / 97) % 3 == 0;
    for (int x = 0; x < w; ++x) {
      const bool box = band && (x / 131) % 2 == 0;
      for (int c = 0; c < 3; ++c) {
        // One draw per channel in scan order, -4 to 4 after the shift: reordering these loops
        // changes the picture a seed gives.
        double v = cx[3 * x + c] + cy[3 * y + c] + static_cast<double>(rng() % 9) - 4.0;
        // Inverts at half contrast: 100 becomes 205.
        if (box) v = 255.0 - v * 0.5;
        // With these amplitudes v stays within about 9 to 251; the clamp matters if they grow, as
        // casting an out-of-range double is undefined.
        p[3 * x + c] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
}

struct Workload {
  const char* name;
  // The ratio is in percent; W2's area is 640 x 480 at 187 %, 1196.8 x 897.6, rounded down.
  int srcW, srcH, ratio, width, height;
};

// W4 shows the whole 4000 x 3000 picture at 100 %.
inline constexpr Workload kWorkloads[] = {
    {"W1", 4000, 3000, 30, 1200, 900},
    {"W2", 640, 480, 187, 1196, 897},
    {"W3", 1920, 1080, 100, 1720, 900},
    {"W4", 4000, 3000, 100, 4000, 3000},
};

struct Mode {
  const char* name;
  const char* hokan;
  const char* ave;
  int aveNum;
  const char* edge;
  double coefY, coefU, coefV;
};

inline constexpr Mode kStartup = {
    "startup", "バイキュービック補間(4x4)", "ガウシアンフィルタ(3x3)", 1, "全方向(3x3)", 0, 0, 0};
inline constexpr Mode kHeaviest = {
    "heaviest", "スプライン補間(6x6)", "ガウシアンフィルタ(5x5)", 5, "全方向S(5x5)", 0, 0, 0};
// Differs from kStartup only in the three coefficients.
inline constexpr Mode kColour = {
    "colour", "バイキュービック補間(4x4)", "ガウシアンフィルタ(3x3)", 1, "全方向(3x3)", 0.3, -0.2, 0.4};

// Leaves s.bmp0 alone and ignores srcW and srcH, so the caller fills the source itself.
inline void Apply(ViewerState& s, const Workload& w, const Mode& m) {
  s.ratio = w.ratio;
  s.dX = 0;
  s.dY = 0;
  s.xsizeI = w.width;
  s.ysizeI = w.height;
  s.Hokan = m.hokan;
  s.Ave = m.ave;
  s.AveNum = m.aveNum;
  s.Edge = m.edge;
  s.CoefE = 1.0;
  s.CoefY = m.coefY;
  s.CoefU = m.coefU;
  s.CoefV = m.coefV;
  s.SigmaY = 41.5;
  s.SigmaU = 12.25;
  s.SigmaV = 9.75;
}

}  // namespace morlinde::bench
