// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include "platform_fakes.h"
#include "screen.h"
#include "stopwatch.h"

namespace {

// Checks the text and the frozen reading of a stopped stopwatch, and that a screen size override
// replaces the primary screen's real size for as long as it lives.
TEST(Stopwatch, TextIsTimeAndTheSpanOfTheRun) {
  morlinde::platform::Stopwatch sw;
  sw.Start();
  sw.Stop();
  const QString text = QString::fromStdString(sw.ElapsedText());
  // The fraction is optional, but when present it has seven digits.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Time: 00:00:\\d\\d(\\.\\d{7})?$")).match(text).hasMatch())
      << text.toStdString();
  // Stopped means frozen.
  EXPECT_EQ(sw.Elapsed(), sw.Elapsed());
}

TEST(Screen, OverrideWinsAndEnds) {
  const QSize real = QGuiApplication::primaryScreen()->geometry().size();
  {
    // The inner block ends the override's life, so the last check sees the real size again.
    morlinde::testing::ScreenSizeOverride screen(QSize(1920, 1080));
    EXPECT_EQ(morlinde::platform::PrimaryScreenSize(), QSize(1920, 1080));
  }
  EXPECT_EQ(morlinde::platform::PrimaryScreenSize(), real);
}

}  // namespace
