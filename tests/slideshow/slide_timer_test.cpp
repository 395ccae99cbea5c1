// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <ostream>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "errors.h"
#include "slide_timer.h"

using namespace morlinde;
using slideshow::SlideIntervalMs;
using slideshow::TimerModel;

struct IntervalCase {
  std::string name;
  std::string text;
  int ms;
};

// Rows print as their name when a case fails.
void PrintTo(const IntervalCase& row, std::ostream* os) { *os << row.name; }

class SlideInterval : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(SlideInterval, IsTheClampedNumberOfSeconds) { EXPECT_EQ(SlideIntervalMs(GetParam().text), GetParam().ms); }

const IntervalCase kIntervals[] = {
    {"Three", "3", 3000},     {"Shortest", "2", 2000},       {"Longest", "60", 60000},
    {"Zero", "0", 2000},      {"Negative", "-5", 2000},      {"One", "1", 2000},
    {"TooLong", "61", 60000}, {"Huge", "2147483647", 60000}, {"Blanks", " 10 ", 10000},
};

INSTANTIATE_TEST_SUITE_P(Table, SlideInterval, ::testing::ValuesIn(kIntervals),
                         [](const auto& info) { return info.param.name; });

TEST(SlideInterval, TextThatIsNoIntegerRaises) {
  for (const char* text : {"", "3s", "abc", "9999999999"}) {
    EXPECT_THROW(SlideIntervalMs(text), platform::ConvertError) << text;
  }
}

namespace {

// The window's timer driven by a hand-moved clock: it does with its clock
// exactly what the model's answers tell it, and each tick reads the spin
// edit's text first, as the real tick does.
class SimulatedSlideShow {
 public:
  std::vector<long long> ticks;

  // What the user leaves in the interval spin edit.
  void Type(std::string text) { spinText_ = std::move(text); }

  void Start() {
    if (model_.Enable()) due_ = now_ + model_.IntervalMs();
  }
  void Stop() {
    if (model_.Disable()) due_.reset();
  }
  // Moves the clock to t, firing every tick that falls due on the way.
  void RunUntil(long long t) {
    while (due_ && *due_ <= t) {
      now_ = *due_;
      due_ = now_ + model_.IntervalMs();  // a periodic timer re-arms itself
      ticks.push_back(now_);
      if (model_.SetInterval(SlideIntervalMs(spinText_))) due_ = now_ + model_.IntervalMs();
    }
    now_ = t;
  }

 private:
  std::string spinText_ = "3";
  TimerModel model_;
  long long now_ = 0;
  std::optional<long long> due_;
};

}  // namespace

TEST(SlideShowTiming, FirstTickAfterFiveSecondsThenTheSpinEdit) {
  SimulatedSlideShow show;
  show.Start();
  show.RunUntil(15000);
  EXPECT_EQ(show.ticks, (std::vector<long long>{5000, 8000, 11000, 14000}));
}

TEST(SlideShowTiming, ChangeTakesEffectFromTheTickAfterTheNext) {
  SimulatedSlideShow show;
  show.Start();
  show.RunUntil(9000);  // ticks at 5000 and 8000
  show.Type("10");
  show.RunUntil(41000);
  EXPECT_EQ(show.ticks, (std::vector<long long>{5000, 8000, 11000, 21000, 31000, 41000}));
}

TEST(SlideShowTiming, RestartKeepsTheLastIntervalAndStartTwiceChangesNothing) {
  SimulatedSlideShow show;
  show.Start();
  show.RunUntil(9000);  // 5000, 8000: the interval is now 3000
  show.Stop();
  show.Stop();
  show.RunUntil(20000);
  show.Start();
  show.RunUntil(22000);
  show.Start();  // already running: the period is not restarted
  show.RunUntil(26500);
  EXPECT_EQ(show.ticks, (std::vector<long long>{5000, 8000, 23000, 26000}));
}

TEST(SlideShowTiming, BadTextKeepsTheTimerTicking) {
  SimulatedSlideShow show;
  show.Start();
  show.Type("");  // emptied while typing
  EXPECT_THROW(show.RunUntil(6000), platform::ConvertError);
  show.Type("4");
  show.RunUntil(14000);
  // The failed tick left the 5 s period running; the next tick reads 4 s.
  EXPECT_EQ(show.ticks, (std::vector<long long>{5000, 10000, 14000}));
}

TEST(TimerModel, AnswersWhenTheClockMustBeArmed) {
  TimerModel timer;
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.IntervalMs(), 5000);
  EXPECT_FALSE(timer.SetInterval(3000));  // stopped: only remembered
  EXPECT_EQ(timer.IntervalMs(), 3000);
  EXPECT_TRUE(timer.Enable());
  EXPECT_FALSE(timer.Enable());
  EXPECT_FALSE(timer.SetInterval(3000));  // same value: the period runs on
  EXPECT_TRUE(timer.SetInterval(10000));
  EXPECT_TRUE(timer.Disable());
  EXPECT_FALSE(timer.Disable());
  EXPECT_EQ(timer.IntervalMs(), 10000);
}
