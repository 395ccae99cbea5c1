// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "run_progress.h"

namespace morlinde::pipeline {

// Splits rows [0, rows) into `threads` contiguous bands and runs
// band(rowBegin, rowEnd) for each, the calling thread taking the first band
// and one persistent helper thread the second.  Returns when every band is
// done.  Bands write disjoint rows; whatever they read is shared read-only.
void RunBands(int threads, int rows, const std::function<void(int rowBegin, int rowEnd)>& band);

// With a progress (not null): the same, each band walked in pieces of rows so that the rows done can be
// counted into `progress` and reported from the calling thread, also while
// it waits for the helper.  A report that says stop ends both bands after
// their current piece and throws RunStopped.  Which rows a call computes
// does not change a row's bytes, so the picture is the one RunBands makes.
// The report must not start another run of bands on this thread: the helper
// is taken until this one returns.
void RunBands(int threads, int rows, const std::function<void(int rowBegin, int rowEnd)>& band, RunProgress* progress);

// Runs first on the helper thread and second on the calling thread at the
// same time (or one after the other when threads < 2); returns when both are
// done.  For two cooperating halves of one job, such as a producer and a
// consumer.
void RunPair(int threads, const std::function<void()>& first, const std::function<void()>& second);

// Runs a job on the helper thread while the calling thread goes on with work
// of its own that is no run of bands (RunBands and RunPair would wait for
// the helper this job holds).  For a job that follows work whose size is
// known only once it has begun, such as a decoder's rows.
class HelperJob {
 public:
  // Starts job on the helper, first waiting for any other caller's run.
  explicit HelperJob(std::function<void()> job);
  // Waits for the job; its error, if any, is dropped.
  ~HelperJob();
  HelperJob(const HelperJob&) = delete;
  HelperJob& operator=(const HelperJob&) = delete;

  // Waits for the job and throws its error, once; the helper is free after.
  void Join();

 private:
  bool joined_ = false;
};

}  // namespace morlinde::pipeline
