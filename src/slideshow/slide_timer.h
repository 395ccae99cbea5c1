// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace morlinde::slideshow {

// Shortest and longest pause of the slide show, in seconds.
inline constexpr int kSlideMinSeconds = 2;
inline constexpr int kSlideMaxSeconds = 60;

// The interval in milliseconds for the text of the interval spin edit.  A
// number typed outside 2 ... 60 is taken at the nearer end, so the show
// never stops ticking by itself; a text that is no integer raises the
// platform's conversion error.
int SlideIntervalMs(std::string_view spinText);

// The slide-show timer's rules, apart from the clock that drives it.  The
// window's timer asks this model and (re)arms or stops its own clock when a
// call returns true:
//   - it starts disabled with an interval of 5000 ms, so the first tick of
//     the program comes 5 s after the first start;
//   - a new interval re-arms a running timer only when it differs from the
//     current one (the next tick then comes one new interval later); the
//     same value leaves the running period alone;
//   - stopping and starting again keeps the last interval.
class TimerModel {
 public:
  static constexpr int kDesignIntervalMs = 5000;

  bool Enabled() const { return enabled_; }
  int IntervalMs() const { return intervalMs_; }

  // True when the clock must be started with IntervalMs(); false when the
  // timer was already running.
  bool Enable();

  // True when the clock must be stopped; false when it was not running.
  bool Disable();

  // True when the clock must be restarted with the new interval: the timer
  // runs and the value differs.  A stopped timer only remembers it.
  bool SetInterval(int ms);

 private:
  bool enabled_ = false;
  int intervalMs_ = kDesignIntervalMs;
};

}  // namespace morlinde::slideshow
