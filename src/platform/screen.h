// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace morlinde::platform {

// Pixel size of the primary display, read afresh on every call.
QSize PrimaryScreenSize();

// The part of the screen that `window` is on where windows may go (the
// screen less its panels), in screen coordinates.  Under the override it is
// the whole overridden screen from (0, 0).
QRect AvailableArea(const QWidget& window);

// The frame the window manager draws around `window`, as far as it has told
// the toolkit: none before the window is first shown, and it may change
// once shown (a window manager that adds its frame late).
QMargins FrameMargins(const QWidget& window);

// The whole of the screen that `window` is on, panels included: what a
// window shown full screen covers.  Under the override it is the overridden
// size.
QSize WholeScreenSize(const QWidget& window);

// Makes PrimaryScreenSize, AvailableArea and WholeScreenSize report the
// given size instead of the display's, so that sizing behaves the same on
// every machine under test; nullopt ends it.
void SetScreenSizeOverride(std::optional<QSize> size);

}  // namespace morlinde::platform
