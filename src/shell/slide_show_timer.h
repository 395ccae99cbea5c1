// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QObject>

#include "interval_timer.h"
#include "slide_timer.h"

namespace morlinde::shell {

// The window's slide-show timer Timer1: the show's timer rules
// (slideshow::TimerModel) driving the platform's plain periodic timer, which
// is (re)armed or stopped only when the rules say so.  Enabled or not, with
// an interval that, set to the value it already has, leaves the running
// period alone.
class SlideShowTimer : public QObject {
  Q_OBJECT

 public:
  explicit SlideShowTimer(QObject* parent = nullptr);

  bool Enabled() const { return model_.Enabled(); }
  int IntervalMs() const { return model_.IntervalMs(); }
  void SetEnabled(bool enabled);
  void SetInterval(int ms);

  // The clock under the timer; tests put one in that they fire by hand.
  void SetClock(std::unique_ptr<platform::TickClock> clock) { timer_.SetClock(std::move(clock)); }

 signals:
  void Timeout();

 private:
  slideshow::TimerModel model_;
  platform::IntervalTimer timer_;
};

}  // namespace morlinde::shell
