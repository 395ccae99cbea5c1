// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace morlinde::pipeline {

// How the taps of a filter read their products.  Each input row is turned
// into doubles once, multiplied by one shared weight wn; a tap whose weight
// is that very double then only adds the product, any other tap multiplies.
enum class TapShape {
  AllShared,                // every weight equals wn (the moving averages)
  CentreOwn,                // every weight but the centre equals wn (all-direction kernels)
  EachOwn,                  // weights differ; rows hold the plain byte values (wn = 1.0)
  EachOwnInnerCornersZero,  // as EachOwn, 5 x 5, with taps (1, 1), (1, 3), (3, 1), (3, 3) zero
};

// The resampler's column tables in lane order, for a build that computes
// kLanes output pixels side by side, one pixel per lane and one vector per
// colour.  Columns come in groups of kLanes from column `first`; entry
// (g * n + j) * kLanes + lane belongs to column first + g * kLanes + lane and
// its tap j: the byte offset in the source row of a 4-byte read whose low
// three bytes, after a right shift by `shift` bits, are the source pixel's
// blue, green, red (the last pixel of a row is read one byte early, so no
// read passes the row's end), and the tap's weight wx.  Columns past the
// table's end read offset 0 with weight 0.
//
// Most groups read consecutive source pixels, tap after tap, at every lane:
// for those, run[g] is 1 and start[g * kLanes + lane] is the offset of the
// lane's first tap, and a 16-byte read at start + 3 * j0 (j0 = 0, and 4 for
// six taps) stays inside the row.  Lanes past the table's end repeat lane 0.
struct ZoomLaneTable {
  static constexpr int kLanes = 8;
  int first = 0;
  const std::int32_t* offset = nullptr;
  const std::int32_t* shift = nullptr;
  const double* w = nullptr;
  const std::uint8_t* run = nullptr;
  const std::int32_t* start = nullptr;
};

// The resampler's column tables for enlargement, for a build that computes
// output pixels side by side.  Neighbouring output columns there read the
// same source pixels, so lanes are source pixels instead: lane p of group g
// stands for source pixel x = x_g + p, and set i of the group for the i-th
// output column whose position falls in that pixel.  Lane p, tap j then
// reads the converted row at base[g] + p + j for every set, a plain
// contiguous load.  Converted rows (see zoomSetsRow) are three planes of
// `stride` doubles, blue, green, red, whose element u holds source pixel
// first + u clamped to the row.
//
// w[((g * sets + i) * n + j) * kLanes + p] is the weight wx of tap j of the
// output column of lane p in set i, 0 where the set has no such column;
// bit j of taps[g * sets + i] is set when some lane's tap j weighs other than
// zero, and a set with no bit computes nothing.  The group's output columns
// are [column[g], column[g] + count[g]), and pick[g * sets * kLanes + t] is
// i * kLanes + p for the lane whose output column is column[g] + t.  Lanes
// without a column read real pixels (the converted row reaches kLanes
// pixels past the last group's first lane) but are never stored.
struct ZoomSetTable {
  static constexpr int kLanes = 8;
  int sets = 2;  // 2, 4 or 8
  int groups = 0;
  int first = 0;
  int length = 0;
  int stride = 0;
  const std::int32_t* base = nullptr;
  const double* w = nullptr;
  const std::uint8_t* taps = nullptr;
  const std::int32_t* column = nullptr;
  const std::uint8_t* count = nullptr;
  const std::int32_t* pick = nullptr;
};

struct FilterTaps {
  int n = 1;
  TapShape shape = TapShape::EachOwn;
  double wn = 1.0;
  double w[36] = {};  // row-major n x n, the stage's own weights
};

// Kernels built three times from one source: for baseline x86-64, for AVX2
// and for AVX-512.
// Every lane is one output value and sees the same IEEE operations in the
// same order as the per-pixel form; no FMA is ever formed.
struct FastKernels {
  // Resampled pixels for output columns [cb, ce) of one row: lines are the n
  // block rows, wy their n weights, q and wx the n source columns and n
  // weights per output column (wx padded by 4 for wide loads).  Reads 4
  // bytes per source pixel, so q must stay below the last source column of
  // the last source row.  Writes 4 bytes per pixel except the last (the
  // fourth byte is the next pixel's blue, written after).
  void (*zoomSpan)(int n, const std::uint8_t* const* lines, const double* wy, const std::int32_t* q, const double* wx,
                   int cb, int ce, std::uint8_t* out);
  // The same for a whole span of columns [cb, ce) at once, any source column
  // included, from the lane tables (source rows of at least two pixels).
  // Null in the builds whose vectors hold one pixel.
  void (*zoomSpanLanes)(int n, const std::uint8_t* const* lines, const double* wy, const ZoomLaneTable& t, int cb,
                        int ce, std::uint8_t* out);
  // The same as zoomSpan from source rows already turned into doubles by convertRow.
  void (*zoomSpanRows)(int n, const double* const* rows, const double* wy, const std::int32_t* q, const double* wx,
                       int cb, int ce, std::uint8_t* out);
  // Source pixels [q0, q1) of a row of W pixels as doubles, four per pixel
  // (blue, green, red, spare) at dst + 4q.
  void (*convertRow)(const std::uint8_t* src, int q0, int q1, int W, double* dst);
  // dst[i] = src[i] x wn for i in [0, len): the products a filter's taps
  // share, formed once per source row.
  void (*scaleRow)(const std::uint8_t* src, int len, double wn, double* dst);
  // Output bytes [0, count) of an n x n filter over interleaved rows (n = 2
  // to 6; n = 2, 4, 6 with EachOwn weights only): tap (I, J) of byte i reads
  // rows[I][i + 3 J], product rows made by scaleRow with t.wn; a CentreOwn
  // centre tap reads the byte centre[i] instead.
  void (*filterRows)(const FilterTaps& t, const double* const* rows, const std::uint8_t* centre, int count,
                     std::uint8_t* out);
  // Output bytes [byteBegin, byteEnd) of a binomial Gaussian (n = 3 or 5)
  // in integers, from the n interleaved rows; taps reach 3 * (n / 2) bytes
  // either side, which must lie inside the rows.  scratch holds byteEnd -
  // byteBegin + 6 * (n / 2) words.
  void (*gaussSpan)(int n, const std::uint8_t* const* rows, int byteBegin, int byteEnd, std::uint8_t* out,
                    std::uint16_t* scratch);
  // RgbToYuv over `count` pixels of a row, into three planes.
  void (*bgrToYuvRow)(const std::uint8_t* bgr, int count, std::uint8_t* Y, std::uint8_t* U, std::uint8_t* V);
  // YuvToRgb over `count` pixels, back into blue, green, red bytes.
  void (*yuvToBgrRow)(const std::uint8_t* Y, const std::uint8_t* U, const std::uint8_t* V, int count,
                      std::uint8_t* bgr);
  // Counts the Y, U, V bytes of `count` pixels of a row: each pixel adds one
  // to counts[Y], counts[256 + U], counts[512 + V] of one of the two halves
  // counts[0, 768) and counts[768, 1536); the sum of the halves is the count.
  void (*countYuvRow)(const std::uint8_t* bgr, int count, std::uint32_t* counts);
  // Resampled output row from the set tables (see ZoomSetTable): rows are
  // the n block rows converted by zoomSetsRow, wy their weights; writes the
  // output columns of every group and nothing else.  Null in the builds whose
  // vectors hold one pixel.
  void (*zoomSets)(int n, const double* const* rows, const double* wy, const ZoomSetTable& t, std::uint8_t* out);
  // A source row of W pixels into the planes of a set table's converted row.
  void (*zoomSetsRow)(const std::uint8_t* src, int W, const ZoomSetTable& t, double* dst);
};

const FastKernels& BaselineKernels();
const FastKernels& Avx2Kernels();
#if defined(__x86_64__)
const FastKernels& Avx512Kernels();  // the 32-bit build has none (see fast_options.h)
#endif

// The build the options choose (see fast_options.h).
const FastKernels& ActiveKernels();

}  // namespace morlinde::pipeline
