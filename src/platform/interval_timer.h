#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "slide_timer.h"

class QTimer;

namespace morlinde::platform {

// The clock under an IntervalTimer: a period that calls back each time it
// elapses.  The toolkit's timer in the program; tests fire it by hand.
class TickClock {
 public:
  virtual ~TickClock() = default;
  // (Re)starts the period: the next call comes ms from now.
  virtual void Start(int ms) = 0;
  virtual void Stop() = 0;
  void SetOnTick(std::function<void()> onTick) { onTick_ = std::move(onTick); }

 protected:
  void Tick() {
    if (onTick_) onTick_();
  }

 private:
  std::function<void()> onTick_;
};

// The classic window-message timer: enabled or not, with an interval that,
// when set to the value it already has, leaves the running period alone
// (QTimer::setInterval restarts it every time).  The rules are
// slideshow::TimerModel's; this class only arms its clock when they say so.
// Ticks go on while a modal dialog is open, except that a tick falling due
// while the previous one is still being handled (its own message box is
// open) is dropped, so that a failing tick cannot stack up boxes.
class IntervalTimer : public QObject {
  Q_OBJECT

 public:
  explicit IntervalTimer(QObject* parent = nullptr);
  ~IntervalTimer() override;

  bool Enabled() const { return model_.Enabled(); }
  int IntervalMs() const { return model_.IntervalMs(); }
  void SetEnabled(bool enabled);
  void SetInterval(int ms);

  // Replaces the clock (the toolkit's timer by default); a running timer
  // goes on with its interval on the new clock.
  void SetClock(std::unique_ptr<TickClock> clock);

 signals:
  void Timeout();

 private:
  void Elapsed();

  slideshow::TimerModel model_;
  std::unique_ptr<TickClock> clock_;
  bool inTick_ = false;
};

}  // namespace morlinde::platform
