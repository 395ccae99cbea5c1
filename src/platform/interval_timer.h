// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

#include <QObject>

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

// A periodic timer that never re-enters its own handler: the toolkit's
// modal loops (message boxes, dialogs) go on delivering timer events, so a
// tick falling due while the previous one is still being handled (its own
// message box is open) is dropped rather than stacked inside it.
class IntervalTimer : public QObject {
  Q_OBJECT

 public:
  explicit IntervalTimer(QObject* parent = nullptr);
  ~IntervalTimer() override;

  bool Running() const { return running_; }
  // (Re)starts the period, also when it runs already: the next tick comes
  // ms from now.
  void Start(int ms);
  void Stop();

  // Replaces the clock (the toolkit's timer by default); a running timer
  // goes on with its period on the new clock.
  void SetClock(std::unique_ptr<TickClock> clock);

 signals:
  void Timeout();

 private:
  void Elapsed();

  std::unique_ptr<TickClock> clock_;
  bool running_ = false;
  int periodMs_ = 0;
  bool inTick_ = false;
};

}  // namespace morlinde::platform
