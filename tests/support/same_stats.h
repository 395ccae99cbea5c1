// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "picture_stats.h"

namespace morlinde::testing {

// The six statistics agree to the bit, each named when it does not.
inline void ExpectSameBits(const PictureStats& got, const PictureStats& want) {
  const double g[6] = {got.AveY, got.AveU, got.AveV, got.SigmaY, got.SigmaU, got.SigmaV};
  const double w[6] = {want.AveY, want.AveU, want.AveV, want.SigmaY, want.SigmaU, want.SigmaV};
  static const char* const kNames[] = {"AveY", "AveU", "AveV", "SigmaY", "SigmaU", "SigmaV"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(g[i]), std::bit_cast<std::uint64_t>(w[i]))
        << kNames[i] << ": " << g[i] << " against " << w[i];
  }
}

}  // namespace morlinde::testing
