#pragma once

#include <QString>

#include "raster24.h"

namespace morlinde::imageio {

// Writes the picture to path in the kind its extension selects (".bmp",
// ".jpg", ".tif", ".gif", ".png" in any letter case): BMP 24 bits, JPEG at
// quality 100, TIFF, GIF reduced to a palette of at most 256 colours, PNG.
// Throws platform::PlatformError naming the path when the name has none of
// these extensions, the picture is empty, or anything fails.  The write is
// atomic: the picture goes to a temporary file in the same folder that
// replaces the target only when complete, keeping an existing file's
// permissions; after a failure the old file is untouched and no partial file
// is left behind.
void WritePicture(const Raster24& picture, const QString& path);

}  // namespace morlinde::imageio
