// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_files.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace morlinde::imageio::testing {

// Makes test pictures, writes and reads them as files or encoded bytes, and compares decoded
// rasters with what went in. PatternImage and FillPattern produce the same pixels for a QImage and
// a Raster24, so a picture encoded from the one can be checked against the other. Exact comparison
// goes through SamePixels; MaxChannelDifference gives the largest error where some loss is
// expected.
QImage PatternImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, qRgb((x * 37 + 11) % 256, (y * 53 + 7) % 256, (x * 13 + y * 29 + 3) % 256));
    }
  }
  return image;
}

// The formulas must stay equal to those in PatternImage, with blue stored first. Pixel (1, 2) gets
// b 74, g 113, r 48 in both.
void FillPattern(Raster24& raster) {
  for (int y = 0; y < raster.Height(); ++y) {
    std::uint8_t* row = raster.ScanLine(y);
    for (int x = 0; x < raster.Width(); ++x) {
      row[3 * x + 0] = static_cast<std::uint8_t>((x * 13 + y * 29 + 3) % 256);
      row[3 * x + 1] = static_cast<std::uint8_t>((y * 53 + 7) % 256);
      row[3 * x + 2] = static_cast<std::uint8_t>((x * 37 + 11) % 256);
    }
  }
}

void FillNoise(Raster24& raster) {
  // The start value is fixed, so equal sizes get equal noise on every run. It must not be 0,
  // because shifts and exclusive-ors would then give 0 forever.
  std::uint32_t x = 2463534242u;
  for (int y = 0; y < raster.Height(); ++y) {
    for (int i = 0; i < 3 * raster.Width(); ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      raster.ScanLine(y)[i] = static_cast<std::uint8_t>(x);
    }
  }
}

// A short write counts as a failure too, so a test does not go on with a file cut off.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    throw std::runtime_error("cannot write test file " + path.toStdString());
  }
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  // Only the exact name "jpeg" gets the top quality, which keeps the loss small; other names use
  // the writer's default.
  if (QByteArray(format) == "jpeg") writer.setQuality(100);
  if (!writer.write(image))
    throw std::runtime_error("cannot encode test picture: " + writer.errorString().toStdString());
  return bytes;
}

// The caller keeps x and y inside the raster; three bytes make a pixel, blue first.
Bgr PixelAt(const Raster24& raster, int x, int y) {
  const std::uint8_t* p = raster.ScanLine(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

std::string BgrText(const Bgr& p) {
  return "(b " + std::to_string(p.b) + ", g " + std::to_string(p.g) + ", r " + std::to_string(p.r) + ")";
}

bool SamePixels(const Raster24& a, const Raster24& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    // Compares only the three bytes of each pixel, so padding at the end of a row cannot make
    // equal pictures differ.
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<std::size_t>(a.Width()) * 3) != 0) return false;
  }
  return true;
}

int MaxChannelDifference(const Raster24& raster, const QImage& image) {
  // This format stores blue, green, red like the raster, so bytes at the same index are the same
  // channel. The loops follow the raster's size, so the image must be at least as large.
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  int worst = 0;
  for (int y = 0; y < raster.Height(); ++y) {
    for (int i = 0; i < raster.Width() * 3; ++i) {
      worst = std::max(worst, std::abs(int{raster.ScanLine(y)[i]} - int{bgr.constScanLine(y)[i]}));
    }
  }
  return worst;
}

}  // namespace morlinde::imageio::testing
