// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QMargins>
#include <QPoint>
#include <QSize>
#include <Qt>

class QWidget;

namespace morlinde::platform {

// How a top-level window was shown before it covered its screen.
struct WindowPlacement {
  QPoint position;  // of the frame's top-left corner
  QMargins frame;   // the frame's width on each side of the client area
  Qt::WindowStates states;
};

// Shows `window` over the whole of its screen, without frame or panels, and
// says how it was shown before.
WindowPlacement ShowFullScreen(QWidget& window);

// Shows `window` as `before` says: its state first, then `size` runs (the
// caller's own sizing of the window, once it no longer covers the screen)
// and returns the outer size it wants; a window that was neither maximised
// nor full screen then goes back to its place with that outer size.
void ShowAsBefore(QWidget& window, const WindowPlacement& before, const std::function<QSize()>& size);

}  // namespace morlinde::platform
