/*
 * Runs one same-size 6x6 cubic zoom over a uniform picture.
 */
#include <gtest/gtest.h>

#include "display_run.h"
#include "zoom.h"

using namespace morlinde;

TEST(Smoke, Cubic6UniformLosesOne) {
  ViewerState s;
  s.bmp0.SetSize(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 24; ++x) s.bmp0.ScanLine(y)[x] = 200;
  s.Hokan = "バイキュービック補間(6x6)";
  Raster24 A(8, 8);
  pipeline::ImgZoom(s, A, 8, 8, 8, 8);
  // The weights sum to just under 1, so 200 truncates to 199.
  EXPECT_EQ(A.ScanLine(3)[9], 199);
}
