// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "scaled_screen.h"
#include "sizing.h"

using namespace morlinde;
using geometry::ScreenSize;

namespace {

TEST(ScaledScreen, ScaleOneChangesNothing) {
  for (const ScreenSize screen : {ScreenSize{1920, 1080}, ScreenSize{800, 600}, ScreenSize{150, 100}}) {
    const ScreenSize rule = geometry::RuleScreen(screen, 1.0);
    EXPECT_EQ(rule.width, screen.width);
    EXPECT_EQ(rule.height, screen.height);
  }
  for (const auto& [xsizeF, ysizeF] : {std::pair{WMIN, HADD + 10}, {WMIN + 1, 500}, {1750, 1038}}) {
    const ScreenSize outer = geometry::LogicalOuterSize(xsizeF, ysizeF, 1.0);
    EXPECT_EQ(outer.width, xsizeF);
    EXPECT_EQ(outer.height, ysizeF);
  }
  EXPECT_EQ(geometry::DeviceScreen({1920, 1080}, 1.0).width, 1920);
  EXPECT_EQ(geometry::LogicalSide(1234, 1.0), 1234);
  EXPECT_EQ(geometry::DevicePixelAt(17.0, 1.0), 17);
  EXPECT_EQ(geometry::DevicePixelAt(17.9, 1.0), 17);
}

TEST(ScaledScreen, ConvertsBetweenLogicalAndDevicePixels) {
  // The image allowance doubles; the tool bars' share does not.
  const ScreenSize rule = geometry::RuleScreen({1920, 1080}, 2.0);
  EXPECT_EQ(rule.width, WSUB + 2 * (1920 - WSUB));
  EXPECT_EQ(rule.height, HSUB + 2 * (1080 - HSUB));
  // The whole screen has no tool bars' share: all of it doubles.
  const ScreenSize whole = geometry::DeviceScreen({1920, 1080}, 2.0);
  EXPECT_EQ(whole.width, 3840);
  EXPECT_EQ(whole.height, 2160);
  EXPECT_EQ(geometry::DeviceScreen({1536, 865}, 1.25).height, 1081);
  // A screen narrower than the tool bars has no allowance at any scale.
  EXPECT_EQ(geometry::RuleScreen({150, 100}, 2.0).width, 150);

  struct Side {
    int device;
    double scale;
    int logical;
  };
  for (const Side& c : {Side{1000, 1.25, 800}, {1001, 1.25, 801}, {1000, 1.5, 667}, {5, 2.0, 3}, {1, 3.0, 1}}) {
    EXPECT_EQ(geometry::LogicalSide(c.device, c.scale), c.logical) << c.device << " at " << c.scale;
  }
  EXPECT_EQ(geometry::DevicePixelAt(10.5, 2.0), 21);
  EXPECT_EQ(geometry::DevicePixelAt(10.4, 1.5), 15);
}

// Whatever the scale, a fitted picture's window takes no more of the
// logical screen than at scale 1, and its image area is the picture at the
// fitted ratio in device pixels.
TEST(ScaledScreen, FittedWindowStaysWithinTheLogicalScreen) {
  const ScreenSize logical{1920, 1080};
  for (const double scale : {1.0, 1.25, 1.5, 2.0, 3.0}) {
    for (const auto& [w, h] : {std::pair{640, 480}, {6000, 4000}, {100, 3000}, {5000, 20}}) {
      ViewerState s;
      s.bmp0.SetSize(w, h);
      const ScreenSize rule = geometry::RuleScreen(logical, scale);
      geometry::FitRatioToScreen(s, rule);
      geometry::FrmSizMod1(s, rule);
      const ScreenSize outer = geometry::LogicalOuterSize(s.xsizeF, s.ysizeF, scale);
      SCOPED_TRACE(testing::Message() << w << "x" << h << " at scale " << scale);
      EXPECT_LE(outer.width, logical.width - WSUB + WADD);
      EXPECT_LE(outer.height, logical.height - HSUB + HADD);
      EXPECT_EQ(s.xsizeI, static_cast<long long>(w) * s.ratio / 100);
      EXPECT_LE(geometry::LogicalSide(s.xsizeI, scale), outer.width - WADD);
    }
  }
}

}  // namespace
