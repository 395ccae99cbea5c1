// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "display_run.h"
#include "pixel_test_support.h"

namespace morlinde::pipeline {
namespace {

using morlinde::testing::Grey;
using morlinde::testing::MakeRaster;
using morlinde::testing::PlainState;
using morlinde::testing::PrintTo;
using morlinde::testing::RasterEquals;
using morlinde::testing::Rgb;
using morlinde::testing::RowName;

// Both the path the window takes and the literal stages must give these
// pictures.
struct FlowRow {
  const char* name;
  void (*render)(const ViewerState&, Raster24&, Raster24&);
};

class WholeFlow : public ::testing::TestWithParam<FlowRow> {};

// A 6 x 4 picture: red steps from 40 to 220 between columns 2 and 3, green
// is 90 everywhere, blue steps from 10 to 250 between rows 1 and 2.
Rgb Source(int x, int y) { return {x < 3 ? 40 : 220, 90, y < 2 ? 10 : 250}; }

TEST_P(WholeFlow, StartUpModesOnSmallPicture) {
  ViewerState s;
  s.bmp0 = MakeRaster(6, 4, Source);
  s.Hokan = "バイキュービック補間(4x4)";
  s.Ave = "ガウシアンフィルタ(3x3)";
  s.AveNum = 1;
  s.Edge = "全方向(3x3)";
  s.CoefE = 1.0;
  s.ratio = 100;
  s.xsizeI = 8;  // two grey columns right of the picture
  s.ysizeI = 4;

  // 1. Cubic 4x4 at 100 % reproduces the picture; columns 6 and 7 are grey.
  // 2. Gaussian (1 2 1)/4, exact in binary:
  //    red by column   40 40 85 175 220 197 | 128 128   (197 = (3 * 220 + 128) / 4)
  //    green by column 90 90 90 90 90 99                (99.5 truncated)
  //    blue by row     10 70 190 250 in columns 0-4, and 39 84 174 219 in
  //                    column 5 ((3 * b + 128) / 4 truncated).
  // 3. All-direction 3x3 at strength 1: centre * 17/9 minus the eight
  //    neighbours / 9.  For red, constant down each column, that is
  //    v + (2v - left - right) / 3:
  //      40, 25, 70, 175 + 45/3 = 190, 242.67, 212.33.
  //    The 190 of the fourth column is exact only in real numbers: the
  //    double sum comes to 189.99999999999997 and is truncated to 189.
  //    Green: 90 + (6 * 90 - 3 * 90 - 3 * 99) / 9 = 87 in column 4 and
  //    99 + (6 * 99 - 3 * 90 - 3 * 128) / 9 = 92.33 in column 5.
  //    Blue mixes rows and columns; clamped at 0 and 255 at the top and bottom.
  const int red[6] = {40, 25, 70, 189, 242, 212};
  const int green[6] = {90, 90, 90, 90, 87, 92};
  const int blue[4][6] = {
      {0, 0, 0, 0, 0, 7},        // 10 - 60/3 = -10 clamped; column 5: 7.33
      {50, 50, 50, 50, 47, 62},  // 70 + (140 - 10 - 190) / 3 = 50
      {210, 210, 210, 210, 213, 195},
      {255, 255, 255, 255, 255, 250},
  };

  Raster24 A, B;
  GetParam().render(s, A, B);
  EXPECT_TRUE(RasterEquals(B, 8, 4, [&](int x, int y) {
    return x < 6 ? Rgb{red[x], green[x], blue[y][x]} : Grey(128);
  }));
}

TEST_P(WholeFlow, PlainStagesShowResampledPicture) {
  // Nearest neighbour at 150 % with no smoothing and no sharpening: the
  // source pixel at the position rounded down, grey beyond the picture.
  ViewerState s = PlainState();
  s.bmp0 = MakeRaster(6, 4, Source);
  s.AveNum = 2;
  s.ratio = 150;
  s.dY = 1;
  s.xsizeI = 10;
  s.ysizeI = 8;

  Raster24 A, B;
  GetParam().render(s, A, B);
  // Row y shows source row y * 100 / 150 - 1 while that lies in 0..3;
  // column x shows column x * 100 / 150 while below 6.
  EXPECT_TRUE(RasterEquals(B, 10, 8, [](int x, int y) {
    const int sx = x * 100 / 150, sy = y * 100 / 150 - 1;
    return y * 100 >= 150 && sy < 4 && sx < 6 ? Source(sx, sy) : Grey(128);
  }));
}

INSTANTIATE_TEST_SUITE_P(Paths, WholeFlow,
                         ::testing::Values(FlowRow{"RenderDisplay", RenderDisplay},
                                           FlowRow{"Reference", RenderDisplayReference}),
                         RowName<FlowRow>);

}  // namespace
}  // namespace morlinde::pipeline
