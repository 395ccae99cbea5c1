// SPDX-License-Identifier: GPL-3.0-or-later
#include "full_screen.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "screen.h"

namespace morlinde::platform {

WindowPlacement ShowFullScreen(QWidget& window) {
  const WindowPlacement before{window.frameGeometry().topLeft(), FrameMargins(window), window.windowState()};
  window.showFullScreen();
  // The full-screen state is a request to the window manager, and on a bare
  // X server nobody answers it: the window would keep its size and place.
  // Giving it the screen's geometry as well covers the screen there, and is
  // no change where a window manager has done it.  (Through the widget the
  // geometry would end the full-screen state.)
  if (const QScreen* screen = window.screen()) window.windowHandle()->setGeometry(screen->geometry());
  return before;
}

void ShowAsBefore(QWidget& window, const WindowPlacement& before, const std::function<QSize()>& size) {
  window.setWindowState(before.states & ~Qt::WindowFullScreen & ~Qt::WindowActive);
  const QSize outer = size();
  if (before.states & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  // The window manager gives the frame back some time after the full-screen
  // state ends, and until then the toolkit counts the window as frameless:
  // a move or an outer size would then be taken for the client area.  The
  // client area is placed and sized instead, by the frame it had before.
  window.setGeometry(
      QRect(before.position + QPoint(before.frame.left(), before.frame.top()), outer.shrunkBy(before.frame)));
}

}  // namespace morlinde::platform
