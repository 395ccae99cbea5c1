// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

namespace morlinde::platform {

// Times one run on the steady clock.
class Stopwatch {
 public:
  // Resets and starts.
  void Start();
  void Stop();
  std::chrono::nanoseconds Elapsed() const;
  // "Time: " and the elapsed time, e.g. "Time: 00:00:00.0312500".
  std::string ElapsedText() const;

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point started_{};
  Clock::duration elapsed_{};
  bool running_ = false;
};

}  // namespace morlinde::platform
