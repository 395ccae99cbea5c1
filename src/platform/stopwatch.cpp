// SPDX-License-Identifier: GPL-3.0-or-later
#include "stopwatch.h"

#include "number_text.h"

namespace morlinde::platform {

// Adds up finished time in elapsed_ and, while running, counts the stretch since started_ on each
// reading, so the time can be read without stopping.
void Stopwatch::Start() {
  elapsed_ = {};
  started_ = Clock::now();
  running_ = true;
}

void Stopwatch::Stop() {
  // A repeated Stop() would add the same stretch again.
  if (!running_) return;
  elapsed_ += Clock::now() - started_;
  running_ = false;
}

std::chrono::nanoseconds Stopwatch::Elapsed() const {
  const auto total = running_ ? elapsed_ + (Clock::now() - started_) : elapsed_;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(total);
}

std::string Stopwatch::ElapsedText() const { return "Time: " + TimeSpanText(Elapsed()); }

}  // namespace morlinde::platform
