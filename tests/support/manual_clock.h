// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "interval_timer.h"

namespace morlinde::testing {

// A clock for IntervalTimer that never runs by itself: it records every
// (re)start and stop, and the test makes it tick.  No test waits for time.
class ManualClock final : public platform::TickClock {
 public:
  void Start(int ms) override {
    starts.push_back(ms);
    running = true;
  }
  void Stop() override {
    ++stops;
    running = false;
    if (stopsSeen != nullptr) ++*stopsSeen;
  }
  // One elapsed period, as the toolkit's timer would signal it.
  void Fire() { Tick(); }

  std::vector<int> starts;
  int stops = 0;
  bool running = false;
  // Counts stops where the test can still read it after the clock is gone.
  int* stopsSeen = nullptr;
};

}  // namespace morlinde::testing
