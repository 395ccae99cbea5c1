// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Timing for the side-by-side comparisons: every contender runs once per
// round, in turn, so that a load which comes and goes on the machine falls
// on all of them alike; the medians are what the tables print.

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cpu_time.h"

namespace morlinde::bench {

// Wall time of one call, and the processor time all threads spent in it.
inline std::pair<double, double> Millis(const std::function<void()>& f) {
  const double c0 = CpuNow();
  const auto t0 = std::chrono::steady_clock::now();
  f();
  const auto t1 = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::milli>(t1 - t0).count(), CpuNow() - c0};
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// A few milliseconds of busy work before each timed call.  After the pause
// between contenders the core has slowed down and may have dropped its
// private caches' power; a call timed straight after it pays that wake-up,
// which the stages of a redraw, running one after the other, never see.
inline void SpinUp() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
  volatile double x = 1.0;
  while (std::chrono::steady_clock::now() < end) x = x * 1.0000001;
}

struct Contender {
  std::string name;
  std::function<void()> run;
  // Untimed, before every call: settings such as a library's thread count,
  // which cost more than a small call when changed inside the timing.
  std::function<void()> prepare = {};
  std::vector<double> times = {};
  std::vector<double> cpu = {};
};

// Runs every contender once per round, in turn, and returns the medians:
// the wall times of all contenders, then their processor times.
inline std::vector<double> Interleave(std::vector<Contender>& cs, int rounds) {
  auto call = [](Contender& c) {
    if (c.prepare) c.prepare();
    SpinUp();
    return Millis(c.run);
  };
  for (Contender& c : cs) call(c);  // warm caches, the helper thread and OpenCV's pools
  for (int r = 0; r < rounds; ++r) {
    for (Contender& c : cs) {
      const auto [wall, cpu] = call(c);
      c.times.push_back(wall);
      c.cpu.push_back(cpu);
      // OpenCV's TBB workers spin a while after a parallel call; let them
      // fall asleep so they do not eat into the next contender's time.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::vector<double> medians;
  for (Contender& c : cs) medians.push_back(Median(c.times));
  for (Contender& c : cs) medians.push_back(Median(c.cpu));
  return medians;
}

}  // namespace morlinde::bench
