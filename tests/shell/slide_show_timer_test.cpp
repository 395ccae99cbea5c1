// SPDX-License-Identifier: GPL-3.0-or-later
// The slide show's timer rules over the platform's plain timer: its clock is
// armed and stopped only when the rules say so.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "manual_clock.h"
#include "slide_show_timer.h"

namespace morlinde::shell {
namespace {

using morlinde::testing::ManualClock;

enum class Call { kEnable, kDisable, kInterval };

struct Step {
  const char* what;
  Call call;
  int ms;                   // for kInterval
  std::vector<int> starts;  // every (re)start of the clock so far
  int stops;                // every stop of the clock so far
  bool enabled;
  int intervalMs;
};

// One show from the user's side, step after step, each with what the clock
// has seen by then.
const Step kShow[] = {
    {"start: the design interval", Call::kEnable, 0, {5000}, 0, true, 5000},
    {"start again: nothing", Call::kEnable, 0, {5000}, 0, true, 5000},
    {"a new interval re-arms", Call::kInterval, 3000, {5000, 3000}, 0, true, 3000},
    {"the same interval runs on", Call::kInterval, 3000, {5000, 3000}, 0, true, 3000},
    {"stop", Call::kDisable, 0, {5000, 3000}, 1, false, 3000},
    {"stop again: nothing", Call::kDisable, 0, {5000, 3000}, 1, false, 3000},
    {"stopped: an interval is only kept", Call::kInterval, 7000, {5000, 3000}, 1, false, 7000},
    {"start: the kept interval", Call::kEnable, 0, {5000, 3000, 7000}, 1, true, 7000},
};

TEST(SlideShowTimer, ArmsItsClockOnlyWhenTheRulesSay) {
  SlideShowTimer timer;
  auto owned = std::make_unique<ManualClock>();
  ManualClock* clock = owned.get();
  timer.SetClock(std::move(owned));
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.IntervalMs(), 5000);

  for (const Step& step : kShow) {
    SCOPED_TRACE(step.what);
    switch (step.call) {
      case Call::kEnable:
        timer.SetEnabled(true);
        break;
      case Call::kDisable:
        timer.SetEnabled(false);
        break;
      case Call::kInterval:
        timer.SetInterval(step.ms);
        break;
    }
    EXPECT_EQ(clock->starts, step.starts);
    EXPECT_EQ(clock->stops, step.stops);
    EXPECT_EQ(clock->running, step.enabled);
    EXPECT_EQ(timer.Enabled(), step.enabled);
    EXPECT_EQ(timer.IntervalMs(), step.intervalMs);
  }
}

}  // namespace
}  // namespace morlinde::shell
