// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace morlinde::pipeline {

// Told how far a long run has come: done rises to total.  False asks the run
// to stop.
using ProgressFn = std::function<bool(std::int64_t done, std::int64_t total)>;

// The rows a display run has finished, counted from both bands.  Only the
// thread that started the run calls the report (it may be the window's
// thread, which alone may touch the toolkit); the helper thread only adds
// rows and looks whether the run has been stopped.
class RunProgress {
 public:
  explicit RunProgress(ProgressFn report) : report_(std::move(report)) {}
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;

  // Called by the run before its first row: the units it will count.
  void Begin(std::int64_t total) {
    total_ = total;
    done_.store(0, std::memory_order_relaxed);
  }
  void Add(std::int64_t rows) { done_.fetch_add(rows, std::memory_order_relaxed); }

  // Reports the rows done so far; false, from then on, once a report said
  // stop.  The starting thread only.
  bool Report();

  bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }
  std::int64_t Done() const { return done_.load(std::memory_order_relaxed); }
  std::int64_t Total() const { return total_; }

 private:
  ProgressFn report_;
  std::int64_t total_ = 0;
  std::atomic<std::int64_t> done_{0};
  std::atomic<bool> stopped_{false};
};

// Thrown out of the bands when a report said stop, and caught by the display
// run that started them; the rasters then hold a part of the picture only.
struct RunStopped {};

}  // namespace morlinde::pipeline
