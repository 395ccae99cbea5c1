// SPDX-License-Identifier: GPL-3.0-or-later
#include "row_stats.h"

#include <algorithm>
#include <limits>

#include "colour.h"
#include "fast_options.h"

namespace morlinde::pipeline {

RowStats::RowStats(int threads) : threads_(threads), reference_(UseReferencePipeline()) {}

RowStats::~RowStats() { Abandon(); }

void RowStats::Begin(const Raster24& bmp) {
  bmp_ = &bmp;
  if (reference_) return;
  counts_.emplace(bmp.Width(), bmp.Height());
  counted_ = 0;
  belowFrom_ = belowCounted_ = counts_->Chunks();
  rows_.store(0);
  wanted_.store(std::numeric_limits<int>::max());
  if (threads_ >= 2 && counts_->Chunks() > 1) helper_ = std::make_unique<HelperJob>([this] { CountAsRowsCome(); });
}

void RowStats::CountUpTo(int rows) noexcept {
  while (counted_ < belowFrom_ && counts_->RowsNeeded(counted_) <= rows) counts_->Count(*bmp_, counted_++);
}

void RowStats::SplitAt(int first) {
  if (bmp_ == nullptr || reference_) return;
  // It has counted nothing yet: no row has been reported.
  StopHelper();
  rows_.store(0);
  // The first chunk that starts at or below the row `first`.
  const std::int64_t firstPixel = std::int64_t{first} * bmp_->Width();
  belowFrom_ = std::min(counts_->Chunks(),
                        static_cast<std::size_t>((firstPixel + AveCounts::kChunkPixels - 1) / AveCounts::kChunkPixels));
  belowCounted_ = belowFrom_;
}

void RowStats::RowsBelowDone(int rows) noexcept {
  if (bmp_ == nullptr || reference_) return;
  // Counted while the rows just written are still in the cache.
  while (belowCounted_ < counts_->Chunks() && counts_->RowsNeeded(belowCounted_) <= rows) {
    counts_->Count(*bmp_, belowCounted_++);
  }
}

void RowStats::CountAsRowsCome() noexcept {
  const std::size_t chunks = counts_->Chunks();
  std::size_t c = 0;
  while (c < chunks) {
    int rows = rows_.load();
    if (rows < 0) return;
    if (rows < counts_->RowsNeeded(c)) {
      // Asleep until a batch of chunks is ready: waking the helper costs the
      // writer a system call and, on a virtual machine, far more; waking it
      // for every few rows would cost more than the counting saves.
      const int wanted = counts_->RowsNeeded(std::min(chunks, c + kChunksPerWake) - 1);
      wanted_.store(wanted);
      rows = rows_.load();
      while (rows >= 0 && rows < wanted) {
        rows_.wait(rows);
        rows = rows_.load();
      }
      if (rows < 0) return;
    }
    for (; c < chunks && counts_->RowsNeeded(c) <= rows; ++c) counts_->Count(*bmp_, c);
  }
}

void RowStats::RowsDone(int rows) noexcept {
  if (bmp_ == nullptr || reference_) return;
  if (helper_) {
    // Sequentially consistent with the helper's store of wanted_ and load
    // of rows_: one of the two sides sees the other, so no wake is lost.
    rows_.store(rows);
    if (rows >= wanted_.load()) {
      wanted_.store(std::numeric_limits<int>::max());
      rows_.notify_one();
    }
  } else {
    // Counted while the rows just written are still in the cache.
    CountUpTo(rows);
  }
}

PictureStats RowStats::Finish() {
  const Raster24& bmp = *bmp_;
  PictureStats st;
  if (reference_) {
    st = StatsOf(bmp, 1);
  } else {
    // With two writers, this also counts the chunk across the boundary,
    // which neither had whole.
    RowsDone(bmp.Height());
    RowsBelowDone(bmp.Height());
    if (helper_) {
      helper_->Join();
      helper_.reset();
    }
    st = counts_->Finish(bmp);
  }
  bmp_ = nullptr;
  return st;
}

void RowStats::StopHelper() noexcept {
  if (!helper_) return;
  rows_.store(-1);
  rows_.notify_one();
  helper_.reset();
}

void RowStats::Abandon() noexcept {
  StopHelper();
  bmp_ = nullptr;
}

}  // namespace morlinde::pipeline
