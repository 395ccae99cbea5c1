// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The resampler's compute floor: the multiplies and adds its literal
// arithmetic cannot do without, at the fastest rate this processor does
// AVX-512 double multiplies and adds.  A fast path within a small factor of
// it has little left to win from the arithmetic.

#include <chrono>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace morlinde::bench {

// Multiplies and adds per output pixel of an n x n interpolation, counted
// from the per-pixel form of ImgZoom (CnvZom): for each of the n * n taps,
// w = wx * wy (one multiply, shared by the three channels), then per channel
// sum += byte * w (one multiply, one add).  That is 4 n^2 multiplies and
// 3 n^2 adds, 7 n^2 in all (112 for the 4x4 bicubic).  Left out: the CalcW
// weights and source positions, which depend on the column or the row alone
// and are worked out once per column and row by a plan, and the byte to
// double conversions and byte stores, which are neither; so the floor is a
// lower bound.
constexpr int ZoomMultiplies(int n) { return 4 * n * n; }
constexpr int ZoomAdds(int n) { return 3 * n * n; }

#if defined(__x86_64__)
// Runs 12 chains of vector multiplies and 9 of vector adds, independent of
// each other: the pixel's own 4 : 3 mix, and more chains than any current
// core's latency times its pipes, so the loop runs at the issue rate.  Plain
// multiplies and adds, no FMA, as in the pixel code.  Returns a value that
// depends on every chain so that none of them is dropped.
__attribute__((target("avx512f"))) inline double MulAddChains(long iterations, double factor, double step) {
  constexpr int kMul = 12, kAdd = 9;
  const __m512d f = _mm512_set1_pd(factor), a = _mm512_set1_pd(step);
  __m512d p[kMul], s[kAdd];
  for (int i = 0; i < kMul; ++i) p[i] = _mm512_set1_pd(1.0 + i);
  for (int i = 0; i < kAdd; ++i) s[i] = _mm512_set1_pd(i);
  for (long it = 0; it < iterations; ++it) {
#pragma GCC unroll 12
    for (int i = 0; i < kMul; ++i) p[i] = _mm512_mul_pd(p[i], f);
#pragma GCC unroll 9
    for (int i = 0; i < kAdd; ++i) s[i] = _mm512_add_pd(s[i], a);
  }
  __m512d t = _mm512_setzero_pd();
  for (int i = 0; i < kMul; ++i) t = _mm512_add_pd(t, p[i]);
  for (int i = 0; i < kAdd; ++i) t = _mm512_add_pd(t, s[i]);
  double lanes[8];
  _mm512_storeu_pd(lanes, t);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3] + lanes[4] + lanes[5] + lanes[6] + lanes[7];
}
#endif

// Double multiplies and adds per millisecond, in the pixel's 4 : 3 mix, on
// one core with AVX-512; 0 when the processor has no AVX-512F.  The best of
// a few short runs, so that a busy machine lowers it as little as it can.
inline double PeakMulAddPerMs() {
#if defined(__x86_64__)
  if (!__builtin_cpu_supports("avx512f")) return 0.0;
  constexpr long kIterations = 2'000'000;
  constexpr double kOpsPerIteration = (12 + 9) * 8;
  // Read through a volatile so the compiler cannot fold the chains away.
  volatile double factor = 0.9999999, step = 1e-9;
  double best = 0.0, sink = 0.0;
  for (int run = 0; run < 7; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    sink += MulAddChains(kIterations, factor, step);
    const auto t1 = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    if (ms > 0.0 && kIterations * kOpsPerIteration / ms > best) best = kIterations * kOpsPerIteration / ms;
  }
  volatile double keep = sink;
  (void)keep;
  return best;
#else
  return 0.0;
#endif
}

}  // namespace morlinde::bench
