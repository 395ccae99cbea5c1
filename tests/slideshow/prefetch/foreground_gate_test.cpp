// SPDX-License-Identifier: GPL-3.0-or-later
#include "foreground_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace morlinde::slideshow {
namespace {

// A worker that waits for the foreground goes on only once the last piece
// of foreground work has ended, and at once when asked to stop.
TEST(ForegroundGate, HoldsWorkersBackWhileForegroundWorkIsAlive) {
  std::optional<ForegroundWork> redraw;
  redraw.emplace();
  std::optional<ForegroundWork> second;
  second.emplace();
  std::atomic<bool> through{false};
  std::jthread worker([&] {
    WaitForForeground(std::stop_token{});
    through = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(through.load()) << "two pieces of foreground work alive";
  redraw.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(through.load()) << "one still alive";
  second.reset();
  worker.join();
  EXPECT_TRUE(through.load());

  WaitForForeground(std::stop_token{});  // none alive: returns at once

  ForegroundWork long_redraw;
  std::stop_source stop;
  std::jthread stopped([&] { WaitForForeground(stop.get_token()); });
  stop.request_stop();
  stopped.join();  // would hang without the stop
}

}  // namespace
}  // namespace morlinde::slideshow
