// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace morlinde::pipeline {

// Rows and block of the position being computed.  Each stage call owns one,
// so stages may run side by side on different bands of rows.
struct BlockScratch {
  const std::uint8_t* Line[6] = {};
  std::uint8_t RR[36] = {};
  std::uint8_t GG[36] = {};
  std::uint8_t BB[36] = {};
};

}  // namespace morlinde::pipeline
