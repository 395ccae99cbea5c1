#include <memory>

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTest>

#include "interval_timer.h"
#include "manual_clock.h"

namespace morlinde::platform {
namespace {

using testing::ManualClock;

struct Timed {
  IntervalTimer timer;
  ManualClock* clock;
  QSignalSpy ticks{&timer, &IntervalTimer::Timeout};
  Timed() {
    auto owned = std::make_unique<ManualClock>();
    clock = owned.get();
    timer.SetClock(std::move(owned));
  }
};

TEST(IntervalTimer, StartsAtItsDesignIntervalAndOnlyADifferentValueReArms) {
  Timed t;
  EXPECT_FALSE(t.timer.Enabled());
  t.timer.SetEnabled(true);
  t.timer.SetEnabled(true);  // already running: nothing
  EXPECT_EQ(t.clock->starts, std::vector<int>{5000});

  t.clock->Fire();
  EXPECT_EQ(t.ticks.count(), 1);
  t.timer.SetInterval(3000);
  t.timer.SetInterval(3000);  // the same value leaves the period alone
  EXPECT_EQ(t.clock->starts, (std::vector<int>{5000, 3000}));
  EXPECT_EQ(t.timer.IntervalMs(), 3000);

  t.timer.SetEnabled(false);
  t.timer.SetEnabled(false);
  EXPECT_EQ(t.clock->stops, 1);
  t.timer.SetInterval(7000);  // stopped: only remembered
  EXPECT_EQ(t.clock->starts.size(), 2u);
  t.timer.SetEnabled(true);
  EXPECT_EQ(t.clock->starts, (std::vector<int>{5000, 3000, 7000}));
}

TEST(IntervalTimer, ARunningTimerMovesToANewClock) {
  Timed t;
  t.timer.SetEnabled(true);
  int oldClockStops = 0;
  t.clock->stopsSeen = &oldClockStops;  // the old clock is released by the move
  auto next = std::make_unique<ManualClock>();
  ManualClock* second = next.get();
  t.timer.SetClock(std::move(next));
  EXPECT_EQ(oldClockStops, 1);
  EXPECT_EQ(second->starts, std::vector<int>{5000});
}

TEST(IntervalTimer, ATickDueWhileThePreviousIsStillHandledIsDropped) {
  Timed t;
  t.timer.SetEnabled(true);
  int nested = 0;
  QObject::connect(&t.timer, &IntervalTimer::Timeout, [&] {
    if (nested++ == 0) t.clock->Fire();  // as a message box's own loop would
  });
  t.clock->Fire();
  EXPECT_EQ(nested, 1);
  t.clock->Fire();
  EXPECT_EQ(nested, 2);
}

// The toolkit's own clock, with a period short enough not to wait on.
TEST(IntervalTimer, ToolkitClockTicksPeriodicallyUntilDisabled) {
  IntervalTimer timer;
  QSignalSpy ticks(&timer, &IntervalTimer::Timeout);
  timer.SetInterval(10);
  timer.SetEnabled(true);
  ASSERT_TRUE(ticks.wait(5000));
  ASSERT_TRUE(ticks.wait(5000));
  timer.SetEnabled(false);
  const auto seen = ticks.count();
  QTest::qWait(50);
  EXPECT_EQ(ticks.count(), seen);
}

}  // namespace
}  // namespace morlinde::platform
