// SPDX-License-Identifier: GPL-3.0-or-later
#include "load_test_support.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "load_picture.h"

namespace morlinde::load::support {

// Puts a load's result and the toolkit's decoding of the same bytes into one pixel format, 8-bit
// BGR on white, so tests can compare them directly. Loaded and ReadByToolkit make the two
// pictures. PixelDifference then looks for exact equality, while MaxChannelDifference measures how
// far apart they are where rounding may differ.
QImage Loaded(imageio::PictureKind kind, std::span<const std::uint8_t> bytes) {
  const LoadResult loaded = DecodeBytes(kind, bytes, "\"test\"");
  const Raster24& r = loaded.raster;
  QImage image(r.Width(), r.Height(), QImage::Format_BGR888);
  // Copied row by row because QImage pads its lines to four bytes: 13 pixels take 39 bytes in a
  // 40-byte line.
  for (int y = 0; y < r.Height(); ++y) std::memcpy(image.scanLine(y), r.ScanLine(y), 3 * std::size_t(r.Width()));
  return image;
}

QImage ReadByToolkit(std::span<const std::uint8_t> bytes, const char* format) {
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer device(&data);
  device.open(QIODevice::ReadOnly);
  QImageReader reader(&device, format);
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(true);
  QImage image;
  if (!reader.read(&image)) return QImage();
  const QColorSpace space = image.colorSpace();
  // Converted before the blend below, since the white laid underneath is sRGB's. A picture without
  // a valid space keeps its values.
  if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) image.convertToColorSpace(QColorSpace::SRgb);
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  QImage out(argb.width(), argb.height(), QImage::Format_BGR888);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    std::uint8_t* o = out.scanLine(y);
    for (int x = 0; x < argb.width(); ++x) {
      const unsigned a = qAlpha(in[x]);
      // White's share, with 127 added before dividing to round to nearest: blue 10 at alpha 100
      // gives (1000 + 39525 + 127) / 255 = 159.
      const unsigned white = 255u * (255u - a);
      o[3 * x + 0] = static_cast<std::uint8_t>((qBlue(in[x]) * a + white + 127u) / 255u);
      o[3 * x + 1] = static_cast<std::uint8_t>((qGreen(in[x]) * a + white + 127u) / 255u);
      o[3 * x + 2] = static_cast<std::uint8_t>((qRed(in[x]) * a + white + 127u) / 255u);
    }
  }
  return out;
}

std::string PixelDifference(const QImage& ours, const QImage& theirs) {
  // Keeps the reads of theirs in range. A null image counts as 0x0, so a declined file shows up
  // here.
  if (ours.size() != theirs.size()) {
    return "size " + std::to_string(ours.width()) + "x" + std::to_string(ours.height()) + " against " +
           std::to_string(theirs.width()) + "x" + std::to_string(theirs.height());
  }
  for (int y = 0; y < ours.height(); ++y) {
    for (int x = 0; x < ours.width(); ++x) {
      const QRgb a = ours.pixel(x, y);
      const QRgb b = theirs.pixel(x, y);
      if (a != b) {
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): r,g,b " + std::to_string(qRed(a)) + "," +
               std::to_string(qGreen(a)) + "," + std::to_string(qBlue(a)) + " against " + std::to_string(qRed(b)) +
               "," + std::to_string(qGreen(b)) + "," + std::to_string(qBlue(b));
      }
    }
  }
  return {};
}

int MaxChannelDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int most = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      // Channels are not summed: (10, 20, 30) against (12, 15, 30) gives 5.
      most =
          std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return most;
}

}  // namespace morlinde::load::support
