#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "decode_limits.h"
#include "picture_kind.h"
#include "picture_stats.h"
#include "raster24.h"

namespace morlinde::imageio {

// Decodes the file of kind code, PictureKind::Bmp..Png (picture_kind.h), at
// path (the system's bytes, which need not be UTF-8) into bmp0 as a 24-bit
// raster, choosing the decoder by the kind alone (a PNG named .jpg fails as
// a JPEG).
// Only regular files are read.  The first frame is taken, EXIF orientation is
// applied, an embedded colour profile is converted to sRGB and transparent
// pixels are laid onto white.  Throws platform::PlatformError with an English
// text naming the file when it cannot be opened or decoded, is too large, has
// no pixels or declares more than its data can hold (decode_limits.h); bmp0
// is left unchanged then.  The clipboard (PictureKind::Clipboard) is no file: its picture
// goes through ImageToRaster.
void CnvToBmp(PictureKind code, const std::string& path, Raster24& bmp0);

// CnvToBmp and CalcAve together, the way every load of a file takes: the
// picture into bmp0 and its six statistics into stats, computed on up to
// `threads` cores.  Where the decoder writes rows that need nothing more
// done to them (a JPEG without a profile to convert or a turn to make), the
// statistics are counted on the other core while the rows below are still
// being decoded, so they are ready almost as soon as the picture is.  Throws
// like CnvToBmp, leaving bmp0 and stats unchanged.
//
// A decode on a worker may be given up or held back: carryOn, when given, is
// asked between the rows of a JPEG decode (the other kinds once decoded),
// may wait before it answers, and when it answers false the load throws
// like a failed one.
using CarryOn = std::function<bool()>;
void CnvToBmp(PictureKind code, const std::string& path, Raster24& bmp0, PictureStats& stats, int threads,
              const CarryOn& carryOn = {});

// The same decoding for a file already in memory; what names the file in
// messages.  The one entry the fuzzer drives.
void DecodePicture(PictureKind code, std::span<const std::uint8_t> file, const QString& what, Raster24& bmp0);

// The same conversion for a picture already in memory (the clipboard road).
// Throws like CnvToBmp; out is left unchanged then.
void ImageToRaster(const QImage& image, Raster24& out);

// The raster seen as a Format_BGR888 image without copying its pixels.  The
// image borrows the raster's memory read-only: it is valid only while the
// raster lives and is not resized, and anything that writes to the image
// detaches it into a private copy first.  An empty raster gives a null image.
QImage RasterToImage(const Raster24& raster);

}  // namespace morlinde::imageio
