// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiff_orientation.h"

#include <tiffio.h>

#include <algorithm>
#include <string>

#include "decoders.h"

namespace morlinde::load {

bool SwapsRowsAndColumns(int orientation) {
  return orientation == ORIENTATION_LEFTTOP || orientation == ORIENTATION_RIGHTTOP ||
         orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
}

QImage UprightFromStored(const QImage& stored, int orientation) {
  const int width = stored.width();    // stored columns: the upright rows
  const int height = stored.height();  // stored rows: the upright columns
  QImage upright(height, width, stored.format());
  if (upright.isNull()) {
    throw DecodeError("not enough memory to turn the " + std::to_string(width) + "x" + std::to_string(height) +
                      " picture upright");
  }
  // Stored row 0 is the upright left (LEFT...) or right (RIGHT...) side;
  // stored column 0 is the upright top (...TOP) or bottom (...BOT).
  const bool row0_right = orientation == ORIENTATION_RIGHTTOP || orientation == ORIENTATION_RIGHTBOT;
  const bool column0_bottom = orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
  // Blocks keep both the rows read and the rows written in the cache.
  constexpr int kBlock = 64;
  auto* const out = reinterpret_cast<QRgb*>(upright.bits());
  const qsizetype out_stride = upright.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
  for (int y0 = 0; y0 < height; y0 += kBlock) {
    const int y1 = std::min(height, y0 + kBlock);
    for (int x0 = 0; x0 < width; x0 += kBlock) {
      const int x1 = std::min(width, x0 + kBlock);
      for (int y = y0; y < y1; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(stored.constScanLine(y));
        const int to_x = row0_right ? height - 1 - y : y;
        for (int x = x0; x < x1; ++x) {
          const int to_y = column0_bottom ? width - 1 - x : x;
          out[to_y * out_stride + to_x] = from[x];
        }
      }
    }
  }
  return upright;
}

}  // namespace morlinde::load
