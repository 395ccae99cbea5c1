#pragma once

#include <optional>

#include <QSize>

namespace morlinde::platform {

// Pixel size of the primary display, read afresh on every call.
QSize PrimaryScreenSize();

// Makes PrimaryScreenSize report the given size instead of the display's, so
// that sizing behaves the same on every machine under test; nullopt ends it.
void SetScreenSizeOverride(std::optional<QSize> size);

}  // namespace morlinde::platform
