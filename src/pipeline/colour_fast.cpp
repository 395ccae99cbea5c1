#include "colour_fast.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "band_runner.h"
#include "byte_store.h"

namespace morlinde::pipeline {
namespace {

// Products of the conversions, one per byte value: Y = 0.299 R + ..., and
// for the way back -0.344 u and -0.714 v, plus the two two-input results
// R(Y, V) and B(Y, U), which are whole byte stores.
struct YuvTables {
  double yr[256], yg[256], yb[256];
  double ur[256], ug[256], ub[256];
  double vr[256], vg[256], vb[256];
  double gu[256], gv[256];
  std::uint8_t rFromYV[256 * 256];
  std::uint8_t bFromYU[256 * 256];

  YuvTables() {
    for (int i = 0; i < 256; ++i) {
      const double x = i;
      yr[i] = 0.299 * x;
      yg[i] = 0.587 * x;
      yb[i] = 0.114 * x;
      ur[i] = -0.169 * x;
      ug[i] = -0.331 * x;
      ub[i] = 0.5 * x;
      vr[i] = 0.5 * x;
      vg[i] = -0.419 * x;
      vb[i] = -0.081 * x;
      const double d = static_cast<double>(i - 128);
      gu[i] = -0.344 * d;
      gv[i] = -0.714 * d;
    }
    for (int y = 0; y < 256; ++y) {
      for (int c = 0; c < 256; ++c) {
        const double yy = y;
        const double d = static_cast<double>(c - 128);
        rFromYV[y * 256 + c] = StoreByte((yy + 1.402 * d) + 0.5);
        bFromYU[y * 256 + c] = StoreByte((yy + 1.772 * d) + 0.5);
      }
    }
  }
};

const YuvTables& Tables() {
  static const YuvTables t;
  return t;
}

inline void ToYuv(const YuvTables& t, std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t* Y,
                  std::uint8_t* U, std::uint8_t* V) {
  *Y = StoreByte(((t.yr[R] + t.yg[G]) + t.yb[B]) + 0.5);
  *U = StoreByte(((t.ur[R] + t.ug[G]) + t.ub[B]) + 128.5);
  *V = StoreByte(((t.vr[R] + t.vg[G]) + t.vb[B]) + 128.5);
}

void FillShift(std::uint8_t* table, double coef, double sigma) {
  for (int i = 0; i < 256; ++i) {
    table[i] = coef != 0.0 ? StoreByte((static_cast<double>(i) + coef * sigma) + 0.5) : static_cast<std::uint8_t>(i);
  }
}

}  // namespace

void RgbToYuvFast(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t* Y, std::uint8_t* U,
                  std::uint8_t* V) {
  ToYuv(Tables(), R, G, B, Y, U, V);
}

ColourShiftTables::ColourShiftTables(const ViewerState& s) {
  FillShift(shiftY_, s.CoefY, s.SigmaY);
  FillShift(shiftU_, s.CoefU, s.SigmaU);
  FillShift(shiftV_, s.CoefV, s.SigmaV);
}

void ColourShiftTables::Apply(std::uint8_t* bgr) const {
  const YuvTables& t = Tables();
  std::uint8_t Y, U, V;
  ToYuv(t, bgr[2], bgr[1], bgr[0], &Y, &U, &V);
  Y = shiftY_[Y];
  U = shiftU_[U];
  V = shiftV_[V];
  bgr[2] = t.rFromYV[Y * 256 + V];
  bgr[1] = StoreByte(((static_cast<double>(Y) + t.gu[U]) + t.gv[V]) + 0.5);
  bgr[0] = t.bFromYU[Y * 256 + U];
}

void ColourShiftTables::ApplySpan(std::uint8_t* row, int cb, int ce) const {
  for (int c = cb; c < ce; ++c) Apply(row + 3 * c);
}

void CalcAveFast(const Raster24& bmp, ViewerState& s, int threads) {
  const int W = bmp.Width();
  const int H = bmp.Height();
  if (W <= 0 || H <= 0) return;
  const YuvTables& t = Tables();

  // First pass: value counts per band, summed afterwards.  Integer sums do
  // not depend on the order.
  struct Counts {
    std::uint64_t y[256] = {}, u[256] = {}, v[256] = {};
  };
  std::vector<Counts> counts(2);
  RunBands(threads, H, [&](int r0, int r1) {
    Counts& c = counts[r0 == 0 ? 0 : 1];
    for (int r = r0; r < r1; ++r) {
      const std::uint8_t* p = bmp.ScanLine(r);
      for (int x = 0; x < W; ++x, p += 3) {
        std::uint8_t Y, U, V;
        ToYuv(t, p[2], p[1], p[0], &Y, &U, &V);
        ++c.y[Y];
        ++c.u[U];
        ++c.v[V];
      }
    }
  });
  std::int64_t sumY = 0, sumU = 0, sumV = 0;
  for (const Counts& c : counts) {
    for (int i = 0; i < 256; ++i) {
      sumY += static_cast<std::int64_t>(c.y[i]) * i;
      sumU += static_cast<std::int64_t>(c.u[i]) * i;
      sumV += static_cast<std::int64_t>(c.v[i]) * i;
    }
  }
  s.AveY = (static_cast<double>(sumY) / W) / H;
  s.AveU = (static_cast<double>(sumU) / W) / H;
  s.AveV = (static_cast<double>(sumV) / W) / H;

  // Second pass: a squared difference depends only on the byte, so it is
  // looked up; the additions stay one by one in pixel order, since rounding
  // makes a double sum depend on its order.
  double dy[256], du[256], dv[256];
  for (int i = 0; i < 256; ++i) {
    const double a = i - s.AveY;
    const double b = i - s.AveU;
    const double c = i - s.AveV;
    dy[i] = a * a;
    du[i] = b * b;
    dv[i] = c * c;
  }
  double sqY = 0.0, sqU = 0.0, sqV = 0.0;
  for (int r = 0; r < H; ++r) {
    const std::uint8_t* p = bmp.ScanLine(r);
    for (int x = 0; x < W; ++x, p += 3) {
      std::uint8_t Y, U, V;
      ToYuv(t, p[2], p[1], p[0], &Y, &U, &V);
      sqY += dy[Y];
      sqU += du[U];
      sqV += dv[V];
    }
  }
  s.SigmaY = std::sqrt((sqY / W) / H);
  s.SigmaU = std::sqrt((sqU / W) / H);
  s.SigmaV = std::sqrt((sqV / W) / H);
}

}  // namespace morlinde::pipeline
