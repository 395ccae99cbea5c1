// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_progress.h"

namespace morlinde::pipeline {

bool RunProgress::Report() {
  if (Stopped()) return false;
  // Both bands add to the count, so it only rises; reading it once keeps the
  // figure told within the total even while the helper goes on.
  std::int64_t done = Done();
  if (done > total_) done = total_;
  if (report_ && !report_(done, total_)) stopped_.store(true, std::memory_order_relaxed);
  return !Stopped();
}

}  // namespace morlinde::pipeline
