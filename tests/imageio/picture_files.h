// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small pictures and files made in code for the image I/O tests.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "raster24.h"

namespace morlinde::imageio::testing {

// A picture whose every pixel has its own colour: red follows x, green
// follows y, blue mixes both.
QImage PatternImage(int width, int height);

// The same pattern as a raster.
void FillPattern(Raster24& raster);

// Seeded noise: nothing for a coder to predict or match, and for a palette
// every cell of the histogram taken.
void FillNoise(Raster24& raster);

// A file held in memory as the decoders take it.
inline std::span<const std::uint8_t> Bytes(const QByteArray& file) {
  return {reinterpret_cast<const std::uint8_t*>(file.constData()), static_cast<std::size_t>(file.size())};
}

// Writes bytes to a file, replacing it.
void WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadBytes(const QString& path);

// Encodes the image with the toolkit's writer of the given format.
QByteArray Encode(const QImage& image, const char* format);

// Blue, green, red of pixel (x, y).
struct Bgr {
  int b, g, r;
  bool operator==(const Bgr&) const = default;
};
Bgr PixelAt(const Raster24& raster, int x, int y);
std::string BgrText(const Bgr& p);

// True when both rasters have the same size and the same pixel bytes
// (row padding ignored).
bool SamePixels(const Raster24& a, const Raster24& b);

// Largest difference of any channel between the raster and the image
// converted to blue, green, red.
int MaxChannelDifference(const Raster24& raster, const QImage& image);

}  // namespace morlinde::imageio::testing
