// SPDX-License-Identifier: GPL-3.0-or-later
#include "slide_show_timer.h"

namespace morlinde::shell {

SlideShowTimer::SlideShowTimer(QObject* parent) : QObject(parent) {
  // Signal to signal: a tick is passed on without asking the model.
  connect(&timer_, &platform::IntervalTimer::Timeout, this, &SlideShowTimer::Timeout);
}

void SlideShowTimer::SetEnabled(bool enabled) {
  if (enabled) {
    if (model_.Enable()) timer_.Start(model_.IntervalMs());
  } else if (model_.Disable()) {
    timer_.Stop();
  }
}

void SlideShowTimer::SetInterval(int ms) {
  // Timer1Timer comes here on each tick it acts on, so an unconditional Start would re-arm the
  // clock every time.
  if (model_.SetInterval(ms)) timer_.Start(model_.IntervalMs());
}

}  // namespace morlinde::shell
