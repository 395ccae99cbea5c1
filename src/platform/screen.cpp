// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace morlinde::platform {

namespace {
// Answers questions about screen sizes and window frames, with one shared override placed before
// the toolkit's values. The screen queries look at it first, then ask the toolkit, and give an
// empty size or rectangle when there is no screen at all. FrameMargins() works from the window's
// own geometry and ignores the override.
std::optional<QSize>& Override() {
  static std::optional<QSize> size;
  return size;
}
}  // namespace

QSize PrimaryScreenSize() {
  if (Override()) return *Override();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize();
}

QRect AvailableArea(const QWidget& window) {
  if (Override()) return QRect(QPoint(0, 0), *Override());
  const QScreen* screen = window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

QMargins FrameMargins(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  // QRect::right() is left + width - 1, but the 1 cancels out: right edges 909 and 904 give a
  // margin of 5.
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

QSize WholeScreenSize(const QWidget& window) {
  if (Override()) return *Override();
  const QScreen* screen = window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize();
}

void SetScreenSizeOverride(std::optional<QSize> size) { Override() = size; }

}  // namespace morlinde::platform
