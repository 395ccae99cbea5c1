// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ave_counts.h"
#include "colour.h"
#include "colour_fast.h"
#include "pixel_test_support.h"
#include "row_stats.h"
#include "same_stats.h"

namespace morlinde::pipeline {
namespace {

using morlinde::testing::MakeRaster;
using morlinde::testing::Rgb;

struct Picture {
  const char* name;
  std::function<Raster24()> make;
};

Raster24 Noisy(int w, int h, std::uint32_t seed) {
  Raster24 r(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = r.ScanLine(y);
    for (int x = 0; x < 3 * w; ++x) p[x] = static_cast<std::uint8_t>((x * 7 + y * 3) % 230 + rng() % 26);
  }
  return r;
}

const Picture kPictures[] = {
    // Chunks of the counts begin and end inside rows.
    {"photo_like_1237x811", [] { return Noisy(1237, 811, 1); }},
    {"one_column", [] { return Noisy(1, 70001, 2); }},
    {"one_row", [] { return Noisy(70001, 1, 3); }},
    {"smaller_than_a_chunk", [] { return Noisy(100, 100, 4); }},
    {"uniform", [] { return MakeRaster(640, 480, [](int, int) {
                       return Rgb{200, 100, 50};
                     }); }},
    // Y is 100 over the top half and 50 or 150 below, so its mean is exactly
    // 100: the top half adds nothing to the squares before the bottom does.
    {"top_half_at_the_mean",
     [] {
       return MakeRaster(500, 300, [](int x, int y) {
         return y < 150 ? Rgb{100, 100, 100} : Rgb{x % 2 ? 50 : 150, x % 2 ? 50 : 150, x % 2 ? 50 : 150};
       });
     }},
};

// How a writer hands its rows over: after every `rows` rows, on `threads`
// cores.
struct Writer {
  const char* name;
  int rows;
  int threads;
};

void PrintTo(const Picture& row, std::ostream* os) { *os << row.name; }
void PrintTo(const Writer& row, std::ostream* os) { *os << row.name; }

const Writer kWriters[] = {
    {"row_by_row_one_core", 1, 1}, {"row_by_row_two_cores", 1, 2},        {"sixteen_rows_two_cores", 16, 2},
    {"seven_rows_one_core", 7, 1}, {"all_at_once_two_cores", 1 << 30, 2},
};

using morlinde::testing::ExpectSameBits;

PictureStats Reference(const Raster24& bmp) {
  ViewerState s;
  CalcAveReference(bmp, s);
  return AveOf(s);
}

class RowStatsTest : public ::testing::TestWithParam<std::tuple<Picture, Writer>> {};

TEST_P(RowStatsTest, RowsCountedAsTheyComeGiveTheTwoPassValues) {
  const auto& [picture, writer] = GetParam();
  const Raster24 final = picture.make();
  // Rows not yet written hold other bytes: a chunk counted before its rows
  // are final changes the values.
  Raster24 target(final.Width(), final.Height());
  std::memset(target.Bits(), 0xE7, target.ByteCount());
  RowStats stats(writer.threads);
  stats.Begin(target);
  for (int y = 0; y < final.Height();) {
    const int end = std::min(final.Height(), y + std::min(writer.rows, final.Height()));
    for (; y < end; ++y) std::memcpy(target.ScanLine(y), final.ScanLine(y), final.Stride());
    stats.RowsDone(end);
  }
  ExpectSameBits(stats.Finish(), Reference(final));
}

INSTANTIATE_TEST_SUITE_P(Pictures, RowStatsTest,
                         ::testing::Combine(::testing::ValuesIn(kPictures), ::testing::ValuesIn(kWriters)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

class WholeRasterStatsTest : public ::testing::TestWithParam<Picture> {};

TEST_P(WholeRasterStatsTest, CountedOnEitherCoreCountGiveTheTwoPassValues) {
  const Raster24 bmp = GetParam().make();
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    ViewerState s;
    CalcAveFast(bmp, s, threads);
    ExpectSameBits(AveOf(s), Reference(bmp));
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, WholeRasterStatsTest, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture written by two threads at once, the top rows reported with
// RowsDone and the rest with RowsBelowDone, sixteen rows at a time, split
// anywhere: at the edges, inside a chunk, and where a chunk ends.
class SplitRowStatsTest : public ::testing::TestWithParam<Picture> {};

TEST_P(SplitRowStatsTest, TwoWritersGiveTheTwoPassValues) {
  const Raster24 final = GetParam().make();
  const int h = final.Height();
  std::vector<int> splits{0, 1, h / 2, h - 1, h};
  if (AveCounts::kChunkPixels % final.Width() == 0) splits.push_back(AveCounts::kChunkPixels / final.Width());
  for (const int threads : {1, 2}) {
    for (const int split : splits) {
      if (split < 0 || split > h) continue;
      SCOPED_TRACE(::testing::Message() << "split at row " << split << ", " << threads << " threads");
      Raster24 target(final.Width(), h);
      std::memset(target.Bits(), 0xE7, target.ByteCount());
      RowStats stats(threads);
      stats.Begin(target);
      stats.SplitAt(split);
      auto write = [&](int from, int to, auto report) {
        for (int y = from; y < to;) {
          const int end = std::min(to, y + 16);
          for (; y < end; ++y) std::memcpy(target.ScanLine(y), final.ScanLine(y), final.Stride());
          report(end);
        }
      };
      std::thread below([&] { write(split, h, [&](int rows) { stats.RowsBelowDone(rows); }); });
      write(0, split, [&](int rows) { stats.RowsDone(rows); });
      below.join();
      ExpectSameBits(stats.Finish(), Reference(final));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, SplitRowStatsTest, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

// A decoder that fails halfway leaves the helper core free for what follows.
TEST(RowStatsTest, UnfinishedCountingFreesTheHelper) {
  const Raster24 bmp = Noisy(900, 700, 5);
  for (const bool abandon : {true, false}) {
    SCOPED_TRACE(abandon ? "abandoned" : "destroyed");
    {
      RowStats stats(2);
      stats.Begin(bmp);
      stats.RowsDone(300);
      if (abandon) stats.Abandon();
    }
    ViewerState s;
    CalcAveFast(bmp, s, 2);
    ExpectSameBits(AveOf(s), Reference(bmp));
  }
}

}  // namespace
}  // namespace morlinde::pipeline
