// SPDX-License-Identifier: GPL-3.0-or-later
#include <QImageWriter>

#include <string>

#include "encoders.h"
#include "errors.h"
#include "raster_image.h"

namespace morlinde::imageio {
namespace {

// libjpeg's largest side.  The toolkit refuses a larger picture with no
// more than "Unknown error", so the limit is told here.
constexpr int kJpegMaxSide = 65500;

}  // namespace

void WriteWithToolkit(const Raster24& picture, QIODevice& device, std::string_view format) {
  if (format == "jpeg" && (picture.Width() > kJpegMaxSide || picture.Height() > kJpegMaxSide)) {
    throw platform::PlatformError("a JPEG picture is at most 65500 pixels wide and high, this one is " +
                                  std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()));
  }
  QImageWriter writer(&device, QByteArray(format.data(), static_cast<qsizetype>(format.size())));
  if (format == "jpeg") writer.setQuality(100);
  // The toolkit's PNG default is zlib's strongest level, which kept a
  // 15000 x 15000 whole-picture save busy for over a minute and a half.
  // Quality 50 (zlib level 4) is about three times faster and its files were
  // no larger on photo-like pictures.
  if (format == "png") writer.setQuality(50);
  // These writers take blue-green-red rows as they are, one at a time.
  if (!writer.write(RasterToImage(picture))) throw platform::PlatformError(writer.errorString().toStdString());
}

}  // namespace morlinde::imageio
