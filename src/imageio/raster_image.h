// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The raster as the toolkit sees a picture, and back: the clipboard's road.

#include <QImage>

#include "load_result.h"
#include "raster24.h"

namespace morlinde::imageio {

// A picture already in memory (the clipboard) through the same row code as
// every file: its colour space converted to sRGB, transparency laid onto
// white, the statistics counted on up to `threads` cores.  Throws
// platform::PlatformError when it has no pixels or cannot be held.
load::LoadResult ImageToRaster(const QImage& image, int threads);

// The raster seen as a Format_BGR888 image without copying its pixels.  The
// image borrows the raster's memory read-only: it is valid only while the
// raster lives and is not resized, and anything that writes to the image
// detaches it into a private copy first.  An empty raster gives a null image.
QImage RasterToImage(const Raster24& raster);

}  // namespace morlinde::imageio
