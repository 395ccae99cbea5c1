// SPDX-License-Identifier: GPL-3.0-or-later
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

// A plain timer: every start re-arms the period, whatever it was.
TEST(IntervalTimer, EveryStartReArmsAndStopStops) {
  Timed t;
  EXPECT_FALSE(t.timer.Running());
  t.timer.Start(5000);
  t.timer.Start(5000);
  t.timer.Start(3000);
  EXPECT_TRUE(t.timer.Running());
  EXPECT_EQ(t.clock->starts, (std::vector<int>{5000, 5000, 3000}));
  t.clock->Fire();
  t.clock->Fire();
  EXPECT_EQ(t.ticks.count(), 2);

  t.timer.Stop();
  EXPECT_FALSE(t.timer.Running());
  EXPECT_EQ(t.clock->stops, 1);
  EXPECT_FALSE(t.clock->running);
}

TEST(IntervalTimer, ARunningTimerMovesToANewClockWithItsPeriod) {
  Timed t;
  t.timer.Start(3000);
  int oldClockStops = 0;
  t.clock->stopsSeen = &oldClockStops;  // the old clock is released by the move
  auto next = std::make_unique<ManualClock>();
  ManualClock* second = next.get();
  t.timer.SetClock(std::move(next));
  EXPECT_EQ(oldClockStops, 1);
  EXPECT_EQ(second->starts, std::vector<int>{3000});

  t.timer.Stop();
  auto third = std::make_unique<ManualClock>();
  ManualClock* stopped = third.get();
  t.timer.SetClock(std::move(third));
  EXPECT_TRUE(stopped->starts.empty());  // a stopped timer stays stopped
}

TEST(IntervalTimer, ATickDueWhileThePreviousIsStillHandledIsDropped) {
  Timed t;
  t.timer.Start(5000);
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
TEST(IntervalTimer, ToolkitClockTicksPeriodicallyUntilStopped) {
  IntervalTimer timer;
  QSignalSpy ticks(&timer, &IntervalTimer::Timeout);
  timer.Start(10);
  ASSERT_TRUE(ticks.wait(5000));
  ASSERT_TRUE(ticks.wait(5000));
  timer.Stop();
  const auto seen = ticks.count();
  QTest::qWait(50);
  EXPECT_EQ(ticks.count(), seen);
}

}  // namespace
}  // namespace morlinde::platform
