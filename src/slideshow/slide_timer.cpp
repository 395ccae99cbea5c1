// SPDX-License-Identifier: GPL-3.0-or-later
#include "slide_timer.h"

#include <algorithm>

#include "number_text.h"

namespace morlinde::slideshow {

// Converts the interval text to milliseconds and models a timer whose calls report whether the
// real clock has to change.
int SlideIntervalMs(std::string_view spinText) {
  const int seconds = platform::StrToInt(spinText);
  // Clamped before multiplying, so a huge number cannot overflow: 3000000 becomes 60, then 60000.
  return std::clamp(seconds, kSlideMinSeconds, kSlideMaxSeconds) * 1000;
}

bool TimerModel::Enable() {
  if (enabled_) return false;
  enabled_ = true;
  return true;
}

bool TimerModel::Disable() {
  if (!enabled_) return false;
  enabled_ = false;
  return true;
}

bool TimerModel::SetInterval(int ms) {
  if (ms == intervalMs_) return false;
  intervalMs_ = ms;
  return enabled_;
}

}  // namespace morlinde::slideshow
