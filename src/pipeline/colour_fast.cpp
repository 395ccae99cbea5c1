#include "colour_fast.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "band_runner.h"
#include "byte_store.h"
#include "colour.h"
#include "fast_kernels.h"

namespace morlinde::pipeline {
namespace {

void FillShift(std::uint8_t* table, double coef, double sigma) {
  for (int i = 0; i < 256; ++i) {
    table[i] = coef != 0.0 ? StoreByte((static_cast<double>(i) + coef * sigma) + 0.5) : static_cast<std::uint8_t>(i);
  }
}

}  // namespace

ColourShiftTables::ColourShiftTables(const ViewerState& s) {
  FillShift(shiftY_, s.CoefY, s.SigmaY);
  FillShift(shiftU_, s.CoefU, s.SigmaU);
  FillShift(shiftV_, s.CoefV, s.SigmaV);
}

void ColourShiftTables::ApplySpan(std::uint8_t* row, int cb, int ce) const {
  const int count = ce - cb;
  if (count <= 0) return;
  thread_local std::vector<std::uint8_t> planes;
  if (planes.size() < static_cast<std::size_t>(count) * 3) planes.resize(static_cast<std::size_t>(count) * 3);
  std::uint8_t* Y = planes.data();
  std::uint8_t* U = Y + count;
  std::uint8_t* V = U + count;
  const FastKernels& k = ActiveKernels();
  k.bgrToYuvRow(row + 3 * cb, count, Y, U, V);
  for (int i = 0; i < count; ++i) {
    Y[i] = shiftY_[Y[i]];
    U[i] = shiftU_[U[i]];
    V[i] = shiftV_[V[i]];
  }
  k.yuvToBgrRow(Y, U, V, count, row + 3 * cb);
}

void CalcAveFast(const Raster24& bmp, ViewerState& s, int threads) {
  const int W = bmp.Width();
  const int H = bmp.Height();
  if (W <= 0 || H <= 0) {
    InitAve(s);  // as the two-pass form: no pixels, no shift
    return;
  }
  const FastKernels& k = ActiveKernels();

  // First pass: integer sums, which do not depend on the order, per band.
  std::int64_t sums[2][3] = {};
  RunBands(threads, H, [&](int r0, int r1) {
    std::int64_t* sum = sums[r0 == 0 ? 0 : 1];
    std::vector<std::uint8_t> planes(static_cast<std::size_t>(W) * 3);
    std::uint8_t* Y = planes.data();
    std::uint8_t* U = Y + W;
    std::uint8_t* V = U + W;
    for (int r = r0; r < r1; ++r) {
      k.bgrToYuvRow(bmp.ScanLine(r), W, Y, U, V);
      std::uint64_t y = 0, u = 0, v = 0;  // a row may be millions of pixels long
      for (int x = 0; x < W; ++x) {
        y += Y[x];
        u += U[x];
        v += V[x];
      }
      sum[0] += y;
      sum[1] += u;
      sum[2] += v;
    }
  });
  const std::int64_t sumY = sums[0][0] + sums[1][0];
  const std::int64_t sumU = sums[0][1] + sums[1][1];
  const std::int64_t sumV = sums[0][2] + sums[1][2];
  s.AveY = (static_cast<double>(sumY) / W) / H;
  s.AveU = (static_cast<double>(sumU) / W) / H;
  s.AveV = (static_cast<double>(sumV) / W) / H;

  // Second pass: a squared difference depends only on the byte, so it is
  // looked up; the additions stay one by one in pixel order on one thread,
  // since rounding makes a double sum depend on its order.  With two threads
  // the other one converts rows ahead into a ring of chunks; with one, the
  // row kernel converts the next pixels while the chain of adds waits.
  double sq[768];
  for (int i = 0; i < 256; ++i) {
    const double a = i - s.AveY;
    const double b = i - s.AveU;
    const double c = i - s.AveV;
    sq[i] = a * a;
    sq[256 + i] = b * b;
    sq[512 + i] = c * c;
  }
  double squares[3] = {0.0, 0.0, 0.0};
  if (threads < 2) {
    for (int r = 0; r < H; ++r) k.addSquaresRow(bmp.ScanLine(r), W, sq, squares);
  } else {
    constexpr int kChunkRows = 8;
    constexpr int kSlots = 4;
    const int chunks = (H + kChunkRows - 1) / kChunkRows;
    const std::size_t chunkBytes = static_cast<std::size_t>(W) * 3 * kChunkRows;
    std::vector<std::uint8_t> ring(chunkBytes * kSlots);
    std::atomic<int> produced{0}, consumed{0};
    auto rowsIn = [&](int chunk) { return std::min(H, (chunk + 1) * kChunkRows) - chunk * kChunkRows; };
    RunPair(
        threads,
        [&] {
          for (int c = 0; c < chunks; ++c) {
            for (int seen = consumed.load(); c - seen >= kSlots; seen = consumed.load()) consumed.wait(seen);
            std::uint8_t* dst = ring.data() + chunkBytes * (c % kSlots);
            for (int r = 0; r < rowsIn(c); ++r) {
              std::uint8_t* Y = dst + static_cast<std::size_t>(r) * W * 3;
              k.bgrToYuvRow(bmp.ScanLine(c * kChunkRows + r), W, Y, Y + W, Y + 2 * W);
            }
            produced.store(c + 1);
            produced.notify_one();
          }
        },
        [&] {
          // Local sums: byte loads may alias any object, so sums kept in
          // the array would go through memory at every pixel.
          double y = 0.0, u = 0.0, v = 0.0;
          for (int c = 0; c < chunks; ++c) {
            for (int ready = produced.load(); ready <= c; ready = produced.load()) produced.wait(ready);
            const std::uint8_t* src = ring.data() + chunkBytes * (c % kSlots);
            for (int r = 0; r < rowsIn(c); ++r) {
              const std::uint8_t* Y = src + static_cast<std::size_t>(r) * W * 3;
              const std::uint8_t* U = Y + W;
              const std::uint8_t* V = U + W;
              for (int x = 0; x < W; ++x) {
                y += sq[Y[x]];
                u += sq[256 + U[x]];
                v += sq[512 + V[x]];
              }
            }
            consumed.store(c + 1);
            consumed.notify_one();
          }
          squares[0] = y;
          squares[1] = u;
          squares[2] = v;
        });
  }
  const double sqY = squares[0], sqU = squares[1], sqV = squares[2];
  s.SigmaY = std::sqrt((sqY / W) / H);
  s.SigmaU = std::sqrt((sqU / W) / H);
  s.SigmaV = std::sqrt((sqV / W) / H);
}

}  // namespace morlinde::pipeline
