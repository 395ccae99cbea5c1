// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Loads seen as the toolkit's images, so that the load library's results
// can be set beside the toolkit's own readers.

#include <QImage>

#include <cstdint>
#include <span>
#include <string>

#include "picture_kind.h"

namespace morlinde::load::support {

// The load of bytes as kind, as a Format_BGR888 image of its own.  Throws
// like DecodeBytes.
QImage Loaded(imageio::PictureKind kind, std::span<const std::uint8_t> bytes);

// The toolkit's reading of bytes by its coder of `format` ("jpeg", ...),
// turned upright, brought into sRGB and laid onto white as a load does, as
// a Format_BGR888 image.  Null when the toolkit declines the file.
QImage ReadByToolkit(std::span<const std::uint8_t> bytes, const char* format);

// Empty when both pictures have the same size and pixels, otherwise where
// and how they first differ.
std::string PixelDifference(const QImage& ours, const QImage& theirs);

// The largest difference of any channel (-1 when the sizes differ).
int MaxChannelDifference(const QImage& a, const QImage& b);

}  // namespace morlinde::load::support
