#include "interval_timer.h"

#include <QTimer>

namespace morlinde::platform {

namespace {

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

void IntervalTimer::SetEnabled(bool enabled) {
  if (enabled) {
    if (model_.Enable()) clock_->Start(model_.IntervalMs());
  } else if (model_.Disable()) {
    clock_->Stop();
  }
}

void IntervalTimer::SetInterval(int ms) {
  if (model_.SetInterval(ms)) clock_->Start(model_.IntervalMs());
}

void IntervalTimer::SetClock(std::unique_ptr<TickClock> clock) {
  if (clock_) clock_->Stop();
  clock_ = std::move(clock);
  clock_->SetOnTick([this] { Elapsed(); });
  if (model_.Enabled()) clock_->Start(model_.IntervalMs());
}

void IntervalTimer::Elapsed() {
  if (inTick_) return;
  inTick_ = true;
  const struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{inTick_};
  emit Timeout();
}

}  // namespace morlinde::platform
