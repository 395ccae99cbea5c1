// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "ave_counts.h"
#include "band_runner.h"
#include "picture_stats.h"
#include "raster24.h"

namespace morlinde::pipeline {

// The statistics of a picture that is being written from the top row down,
// such as a decoder filling a raster: each chunk of pixels is counted as
// soon as its rows are final, on the helper core with two threads, or in
// between the writer's rows with one, so that once the last row is written
// only the last chunks and the ordered replay of ave_counts.h remain.  The
// reference pipeline (fast_options.h) computes the literal two-pass form
// after the last row instead.
//
// All calls come from the writer's thread, which must start no run of bands
// between Begin and Finish or Abandon: the helper is counting for it.  A
// picture written by two writers at once (SplitAt) is counted by them
// instead, each its own rows' chunks in between its rows, so that the two
// cores decode and count without a third thread taking turns with them.
class RowStats {
 public:
  explicit RowStats(int threads);
  ~RowStats();  // abandons counting that was begun and not finished
  RowStats(const RowStats&) = delete;
  RowStats& operator=(const RowStats&) = delete;

  // bmp has its final size, and its rows will be written in order from the
  // top; it must stay in place until Finish or Abandon.
  void Begin(const Raster24& bmp);
  bool Begun() const { return bmp_ != nullptr; }

  // Rows [0, rows) of the picture are final.  Never throws: writers call it
  // from within libraries that cannot unwind.
  void RowsDone(int rows) noexcept;

  // From now on the rows from `first` down are written by a second writer,
  // which reports them with RowsBelowDone; RowsDone then stands for the
  // rows above `first` only.  Called before any row is reported.  Each
  // writer counts the chunks lying within its own rows on its own thread;
  // the one across the boundary is counted by Finish.
  void SplitAt(int first);
  // The second writer's rows [first, rows) are final.  Called by that
  // writer only; it must have returned (joined) before Finish.
  void RowsBelowDone(int rows) noexcept;

  // Every row has been written: the six statistics.
  PictureStats Finish();

  // The rows will not all come (a failed decode) or will be changed after
  // writing: stops counting and frees the helper.
  void Abandon() noexcept;

 private:
  void CountUpTo(int rows) noexcept;
  void CountAsRowsCome() noexcept;
  // Tells the helper to stop counting and waits for it.
  void StopHelper() noexcept;

  // Chunks the helper waits for at a time: about 90 rows of a 6000-pixel
  // wide picture, so tens of wakes a picture rather than thousands.
  static constexpr std::size_t kChunksPerWake = 16;

  int threads_;
  bool reference_;
  const Raster24* bmp_ = nullptr;
  std::optional<AveCounts> counts_;
  std::size_t counted_ = 0;  // chunks counted so far by the writer's thread (one thread)
  // The first chunk the second writer counts (SplitAt), and the next one it
  // has not counted; Chunks() without a second writer.
  std::size_t belowFrom_ = 0;
  std::size_t belowCounted_ = 0;
  // Rows known final; -1 once abandoned.  The helper waits on it.
  std::atomic<int> rows_{0};
  // The rows the helper sleeps until; the largest int while it is awake.
  std::atomic<int> wanted_{0};
  std::unique_ptr<HelperJob> helper_;
};

}  // namespace morlinde::pipeline
