// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stop_token>

namespace morlinde::slideshow {

// Work the user waits for, such as a redraw, holds the read-ahead back: a
// decode on a worker waits between its rows while any ForegroundWork is
// alive, so that the redraw has the cores to itself rather than sharing
// them at a mere difference of priority.
class ForegroundWork {
 public:
  ForegroundWork();
  ~ForegroundWork();
  ForegroundWork(const ForegroundWork&) = delete;
  ForegroundWork& operator=(const ForegroundWork&) = delete;
};

// Returns once no ForegroundWork is alive, or stop is requested; at once
// when neither holds it back.
void WaitForForeground(const std::stop_token& stop);

}  // namespace morlinde::slideshow
