// SPDX-License-Identifier: GPL-3.0-or-later
#include "interval_timer.h"

#include <QTimer>

namespace morlinde::platform {

namespace {

// Turns the ticks of a replaceable clock into Timeout signals. A clock's Tick() runs the callback
// that SetClock() put in, which leads to Elapsed() and from there to the signal. Start() and
// Stop() record the state and period besides driving the clock, so that SetClock() can carry on
// with them.
class ToolkitClock final : public TickClock {
 public:
  ToolkitClock() {
    // Whole seconds apart: a coarse timer would drift by up to 5 %.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  }
  void Start(int ms) override { timer_.start(ms); }
  void Stop() override { timer_.stop(); }

 private:
  QTimer timer_;
};

}  // namespace

IntervalTimer::IntervalTimer(QObject* parent) : QObject(parent) { SetClock(std::make_unique<ToolkitClock>()); }

IntervalTimer::~IntervalTimer() = default;

void IntervalTimer::Start(int ms) {
  running_ = true;
  periodMs_ = ms;
  clock_->Start(ms);
}

void IntervalTimer::Stop() {
  running_ = false;
  clock_->Stop();
}

void IntervalTimer::SetClock(std::unique_ptr<TickClock> clock) {
  if (clock_) clock_->Stop();
  clock_ = std::move(clock);
  clock_->SetOnTick([this] { Elapsed(); });
  if (running_) clock_->Start(periodMs_);
}

void IntervalTimer::Elapsed() {
  if (inTick_) return;
  inTick_ = true;
  // Clears the flag however the emit ends; without it, an exception from a slot would leave the
  // flag set and block later ticks.
  const struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{inTick_};
  emit Timeout();
}

}  // namespace morlinde::platform
