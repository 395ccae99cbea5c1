// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace morlinde::pipeline {

// Stores a double to a byte: below 0 gives 0, above 255 gives 255, anything
// else drops its fraction.  No half is added here; formulas that round add it
// themselves.
inline std::uint8_t StoreByte(double v) {
  if (v < 0.0) return 0;
  if (v > 255.0) return 255;
  return static_cast<std::uint8_t>(static_cast<int>(v));
}

}  // namespace morlinde::pipeline
