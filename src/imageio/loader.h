#pragma once

#include <QImage>
#include <QString>

#include "raster24.h"

namespace morlinde::imageio {

// Pictures larger than this many pixels are refused before they are decoded
// (16384 x 16384; a 15000 x 15000 whole-picture file opens).  A header may
// claim any size; the refusal keeps a hostile file from exhausting memory.
inline constexpr long long kMaxPicturePixels = 16384LL * 16384LL;

// The decoder's own allocation limit in MiB: the largest allowed picture at
// 8 bytes a pixel (16 bits a channel), so no legitimate picture hits it and
// a decoder that learns the size late still stops at a bound.
inline constexpr int kDecodeLimitMiB = 2048;

// Decodes the file of kind code kBmp..kPng (picture_kind.h) into bmp0 as a
// 24-bit raster, choosing the decoder by the code alone (a PNG named .jpg
// fails as a JPEG).  The first frame is taken, EXIF orientation is applied,
// an embedded colour profile is converted to sRGB and transparent pixels are
// laid onto white.  Throws platform::PlatformError with an English text
// naming the file when it cannot be opened or decoded, is too large or has
// no pixels; bmp0 is left unchanged then.  The clipboard (kClipboard) is no
// file: its picture goes through ImageToRaster.
void CnvToBmp(int code, const QString& path, Raster24& bmp0);

// The same conversion for a picture already in memory (the clipboard road).
// Throws like CnvToBmp; out is left unchanged then.
void ImageToRaster(const QImage& image, Raster24& out);

// The raster seen as a Format_BGR888 image without copying its pixels.  The
// image borrows the raster's memory read-only: it is valid only while the
// raster lives and is not resized, and anything that writes to the image
// detaches it into a private copy first.  An empty raster gives a null image.
QImage RasterToImage(const Raster24& raster);

}  // namespace morlinde::imageio
