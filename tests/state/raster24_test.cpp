// SPDX-License-Identifier: GPL-3.0-or-later
#include "raster24.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "viewer_state.h"

namespace morlinde {
namespace {

TEST(Raster24, RowsAreThreeBytesAPixelPaddedToFour) {
  Raster24 r(5, 3);
  EXPECT_EQ(r.Width(), 5);
  EXPECT_EQ(r.Height(), 3);
  EXPECT_EQ(r.Stride(), 16u);  // 15 bytes of pixels, padded
  EXPECT_EQ(r.ScanLine(2) - r.ScanLine(0), 32);
  EXPECT_EQ(Raster24::StrideFor(4), 12u);
}

TEST(Raster24, ReusesItsMemoryForASizeThatFits) {
  Raster24 r(1200, 900);
  const std::uint8_t* before = r.Bits();
  r.SetSize(1196, 897);
  EXPECT_EQ(r.Bits(), before);
  r.SetSize(1200, 900);
  EXPECT_EQ(r.Bits(), before);
}

TEST(Raster24, GivesBackMemoryFarLargerThanNeeded) {
  // After a whole-picture render the work rasters shrink back to window size.
  Raster24 r(4000, 3000);
  const std::size_t big = r.Capacity();
  r.SetSize(1200, 900);
  EXPECT_LT(r.Capacity(), big);
  EXPECT_EQ(r.Capacity(), r.ByteCount());
  // Small rasters are not reallocated for every size change.
  Raster24 small(200, 100);
  const std::uint8_t* before = small.Bits();
  small.SetSize(20, 10);
  EXPECT_EQ(small.Bits(), before);
}

// A window-sized raster and larger start on a huge page, so that the system
// can give them huge pages; smaller ones take no such room.
TEST(Raster24, LargeRastersStartOnAHugePage) {
  for (const auto& [w, h] : {std::pair{1000, 700}, std::pair{1200, 900}, std::pair{6000, 4000}}) {
    Raster24 r(w, h);
    ASSERT_GE(r.ByteCount(), kHugePage);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r.Bits()) % kHugePage, 0u) << w << "x" << h;
    r.ScanLine(h - 1)[3 * w - 1] = 7;  // the whole of it is there
    EXPECT_EQ(r.ScanLine(h - 1)[3 * w - 1], 7);
  }
  Raster24 small(100, 100);
  EXPECT_NE(small.Bits(), nullptr);
}

TEST(Raster24, RefusesNegativeAndHostileSizesWithoutAllocating) {
  const struct {
    int width, height;
  } refused[] = {
      {-1, 5},
      {5, -1},
      {60000, 60000},
      // Byte counts that a 32-bit size_t would wrap to a small number:
      // 196608 x 21846 is 4 GiB + 128 KiB, and 3 x 1431655766 + 3 is
      // 4 GiB + 5, a stride of 4 once wrapped.
      {65536, 21846},
      {1431655766, 1},
      {INT32_MAX, INT32_MAX},
      // Just past the bound: 2 GiB + 4 bytes.
      {4, 178956971},
  };
  Raster24 r(10, 10);
  for (const auto& c : refused) {
    EXPECT_THROW(r.SetSize(c.width, c.height), RasterSizeError) << c.width << "x" << c.height;
    EXPECT_EQ(r.Width(), 10);  // a refused size leaves the raster as it was
    EXPECT_EQ(r.Height(), 10);
  }
  EXPECT_NO_THROW(r.SetSize(WMAX, HMAX));
  EXPECT_EQ(r.ByteCount(), 45000u * 15000u);
}

TEST(Raster24, CopyFromIsDeepAndClearEmpties) {
  Raster24 a(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 9; ++x) a.ScanLine(y)[x] = static_cast<std::uint8_t>(10 * y + x);
  Raster24 b;
  b.CopyFrom(a);
  a.ScanLine(1)[4] = 0;
  EXPECT_EQ(b.ScanLine(1)[4], 14);
  EXPECT_EQ(b.Width(), 3);
  b.Clear();
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Capacity(), 0u);
}

}  // namespace
}  // namespace morlinde
