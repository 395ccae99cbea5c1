// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one way a picture file becomes the source raster, for the window,
// the read-ahead, the renderer and the fuzzers alike.

#include <cstdint>
#include <span>
#include <string>

#include "load_result.h"
#include "picture_kind.h"
#include "picture_sink.h"

namespace morlinde::load {

// Decodes the file at path (the system's bytes, which need not be UTF-8)
// as kind, chosen by its extension alone (a PNG named .jpg fails as a
// JPEG), with its statistics counted alongside.  Only regular files are
// read, in pieces, and no further than the first picture needs.  EXIF
// orientation is applied, an embedded colour profile converted to sRGB,
// transparency laid onto white.  Throws platform::PlatformError with an
// English text naming the file: it cannot be opened, is empty, is no such
// picture, is too large, declares more than its data can hold, or the
// control stopped the decode.
LoadResult LoadPicture(imageio::PictureKind kind, const std::string& path, const LoadControl& control = {});

// The same for a file already in memory; `what` names it in messages.
LoadResult DecodeBytes(imageio::PictureKind kind, std::span<const std::uint8_t> bytes, const std::string& what,
                       const LoadControl& control = {});

}  // namespace morlinde::load
