// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "full_screen.h"
#include "platform_fakes.h"
#include "screen.h"

namespace {

using morlinde::platform::ShowAsBefore;
using morlinde::platform::ShowFullScreen;

struct PlacementRow {
  const char* name;
  bool maximised;
};
void PrintTo(const PlacementRow& row, std::ostream* os) { *os << row.name; }

class FullScreen : public ::testing::TestWithParam<PlacementRow> {};

// The window covers its screen, then comes back in its state; a window
// that was neither maximised nor full screen also comes back to its place,
// at the outer size the caller asks for, frame included.
TEST_P(FullScreen, CoversTheScreenAndComesBackAsItWas) {
  const PlacementRow& row = GetParam();
  QWidget window;
  window.move(130, 70);
  window.resize(300, 200);
  if (row.maximised) {
    window.showMaximized();
  } else {
    window.show();
  }
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QRect before = window.frameGeometry();
  const QRect screen = window.screen()->geometry();

  const morlinde::platform::WindowPlacement placement = ShowFullScreen(window);
  EXPECT_TRUE(window.isFullScreen());
  // The toolkit tells the widget its new geometry through the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.geometry() == screen; }, 2000)) << window.geometry().x();

  int sized = 0;
  ShowAsBefore(window, placement, [&] {
    EXPECT_FALSE(window.isFullScreen());
    ++sized;
    return before.size() + QSize(40, 30);
  });
  EXPECT_EQ(sized, 1);
  EXPECT_FALSE(window.isFullScreen());
  EXPECT_EQ(window.isMaximized(), row.maximised);
  const QRect expected = row.maximised ? before : QRect(before.topLeft(), before.size() + QSize(40, 30));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() == expected; }, 2000))
      << window.frameGeometry().x() << "," << window.frameGeometry().y() << " " << window.frameGeometry().width() << "x"
      << window.frameGeometry().height();
}

INSTANTIATE_TEST_SUITE_P(States, FullScreen,
                         ::testing::Values(PlacementRow{"Normal", false}, PlacementRow{"Maximised", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WholeScreenSize, IsTheWindowsScreenPanelsIncludedUnlessOverridden) {
  QWidget window;
  window.show();
  const QSize real = window.screen()->geometry().size();
  EXPECT_EQ(morlinde::platform::WholeScreenSize(window), real);
  morlinde::testing::ScreenSizeOverride screen(QSize(1920, 1080));
  EXPECT_EQ(morlinde::platform::WholeScreenSize(window), QSize(1920, 1080));
}

}  // namespace
