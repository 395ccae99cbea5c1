// SPDX-License-Identifier: GPL-3.0-or-later
#include "foreground_gate.h"

#include <condition_variable>
#include <mutex>

namespace morlinde::slideshow {
namespace {

// Counts the foreground work alive in one gate shared by the whole process, and blocks waiting
// threads until that count is zero.
struct Gate {
  std::mutex mutex;
  // The _any kind, because only its wait accepts a stop token.
  std::condition_variable_any free;
  int working = 0;
};

Gate& TheGate() {
  static Gate gate;
  return gate;
}

}  // namespace

ForegroundWork::ForegroundWork() {
  Gate& gate = TheGate();
  std::lock_guard lock(gate.mutex);
  ++gate.working;
}

ForegroundWork::~ForegroundWork() {
  Gate& gate = TheGate();
  {
    std::lock_guard lock(gate.mutex);
    --gate.working;
  }
  gate.free.notify_all();
}

void WaitForForeground(const std::stop_token& stop) {
  Gate& gate = TheGate();
  std::unique_lock lock(gate.mutex);
  // The count is tested again after each wake-up.
  gate.free.wait(lock, stop, [&gate] { return gate.working == 0; });
}

}  // namespace morlinde::slideshow
