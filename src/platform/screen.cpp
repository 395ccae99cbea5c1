#include "screen.h"

#include <QGuiApplication>
#include <QScreen>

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

void SetScreenSizeOverride(std::optional<QSize> size) { Override() = size; }

}  // namespace morlinde::platform
