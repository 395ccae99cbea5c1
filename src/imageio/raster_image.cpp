// SPDX-License-Identifier: GPL-3.0-or-later
#include "raster_image.h"

#include <QColorSpace>

#include <algorithm>
#include <cstring>
#include <string>

#include "decode_error.h"
#include "errors.h"
#include "picture_sink.h"

namespace morlinde::imageio {
namespace {

[[noreturn]] void Fail(const std::string& reason) {
  throw platform::PlatformError("The picture from the clipboard cannot be opened: " + reason);
}

// Rows converted by the toolkit at a time: a band of a few megabytes, so no
// second full-size copy of a large picture is made.
constexpr long long kBandPixels = 256 * 1024;

}  // namespace

load::LoadResult ImageToRaster(const QImage& image, int threads) {
  if (image.isNull()) Fail("the picture has no pixels");
  const bool alpha = image.hasAlphaChannel();
  load::PictureFormat format;
  format.width = image.width();
  format.height = image.height();
  format.layout = alpha ? load::PixelLayout::Bgra8 : load::PixelLayout::Bgr8;
  const QColorSpace space = image.colorSpace();
  if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
    const QByteArray icc = space.iccProfile();
    format.colour.icc.assign(icc.begin(), icc.end());
  }
  load::PictureSink sink(load::LoadControl{threads, {}});
  try {
    sink.Begin(format);
  } catch (const load::DecodeError& e) {
    Fail(e.what());
  } catch (const RasterSizeError& e) {
    Fail(e.what());
  }
  // Non-premultiplied ARGB32 is blue, green, red, alpha in memory on a
  // little-endian machine; RGB888 swapped to BGR888 by the toolkit.
  const QImage::Format band_format = alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888;
  const int band_rows = static_cast<int>(std::max<long long>(1, kBandPixels / std::max(1, image.width())));
  const std::size_t row_bytes = static_cast<std::size_t>(image.width()) * (alpha ? 4 : 3);
  for (int y0 = 0; y0 < image.height(); y0 += band_rows) {
    const int rows = std::min(band_rows, image.height() - y0);
    const QImage band = image.copy(0, y0, image.width(), rows).convertToFormat(band_format);
    if (band.isNull()) Fail("there is not enough memory to convert it");
    for (int r = 0; r < rows; ++r) {
      std::memcpy(sink.Row(y0 + r), band.constScanLine(r), row_bytes);
      sink.RowDone(y0 + r);
    }
  }
  return sink.Finish();
}

QImage RasterToImage(const Raster24& raster) {
  if (raster.Empty()) return QImage();
  return QImage(raster.Bits(), raster.Width(), raster.Height(), static_cast<qsizetype>(raster.Stride()),
                QImage::Format_BGR888);
}

}  // namespace morlinde::imageio
