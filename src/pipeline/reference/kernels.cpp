// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernels.h"

// x87 arithmetic keeps 80-bit intermediates and would round pixels
// differently from the 64-bit build (cmake/Build32.cmake sets the flags).
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "32-bit x86 pixel code must do its double arithmetic in SSE2 (-msse2 -mfpmath=sse)"
#endif

namespace morlinde::pipeline {
namespace {

// Every cubic piece is evaluated in this one grouping; regrouping (Horner)
// changes the last bit and with it truncated bytes.
inline double Piece(double a3, double a2, double a1, double a0, double x) {
  return ((((a3 * x) * x) * x + (a2 * x) * x) + a1 * x) + a0;
}

double Cubic4(double x) {
  if (x <= 1.0) return Piece(3.0 / 2.0, -5.0 / 2.0, 0.0, 1.0, x);
  if (x <= 2.0) return Piece(-1.0 / 2.0, 5.0 / 2.0, -4.0, 2.0, x);
  return 0.0;
}

double Cubic6(double x) {
  if (x <= 1.0) return Piece(4.0 / 3.0, -7.0 / 3.0, 0.0, 1.0, x);
  if (x <= 2.0) return Piece(-7.0 / 12.0, 3.0, -59.0 / 12.0, 5.0 / 2.0, x);
  if (x <= 3.0) return Piece(1.0 / 12.0, -2.0 / 3.0, 7.0 / 4.0, -3.0 / 2.0, x);
  return 0.0;
}

double Spline4(double x) {
  if (x <= 1.0) return Piece(1.0, -9.0 / 5.0, -1.0 / 5.0, 1.0, x);
  if (x <= 2.0) return Piece(-1.0 / 3.0, 9.0 / 5.0, -46.0 / 15.0, 8.0 / 5.0, x);
  return 0.0;
}

double Spline6(double x) {
  if (x <= 1.0) return Piece(13.0 / 11.0, -453.0 / 209.0, -3.0 / 209.0, 1.0, x);
  if (x <= 2.0) return Piece(-6.0 / 11.0, 612.0 / 209.0, -1038.0 / 209.0, 540.0 / 209.0, x);
  if (x <= 3.0) return Piece(1.0 / 11.0, -159.0 / 209.0, 434.0 / 209.0, -384.0 / 209.0, x);
  return 0.0;
}

// The distance is cut to a multiple of 0.01 before the lookup; that
// quantisation is part of the picture.
inline int TableIndex(double x) { return static_cast<int>(x * 100.0); }

}  // namespace

double CalcW(Interpolation method, int n, double x) {
  switch (method) {
    case Interpolation::Bilinear:
      return 1.0 - x;
    case Interpolation::Bicubic:
      return n == 6 ? Cubic6(x) : Cubic4(x);
    case Interpolation::Lanczos2:
      return sinc2(TableIndex(x));
    case Interpolation::Lanczos3:
      return sinc3(TableIndex(x));
    case Interpolation::Spline:
      return n == 6 ? Spline6(x) : Spline4(x);
    case Interpolation::Nearest:
      break;
  }
  return 0.0;
}

}  // namespace morlinde::pipeline
