#include "screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace morlinde::platform {

namespace {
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

void SetScreenSizeOverride(std::optional<QSize> size) { Override() = size; }

}  // namespace morlinde::platform
