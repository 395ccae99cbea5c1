// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>

namespace morlinde::bench {

// Milliseconds of processor time all the process's threads have spent.
inline double CpuNow() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace morlinde::bench
