#include "exif_transform.h"

#include <QColorSpace>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace morlinde::imageio {
namespace {

// Where the pixel of the turned picture at (x, y) is read in the stored one
// of width w and height h: source x = x0 + xx * x + xy * y, where x0 is 0 or
// w - 1 (x0_far), and likewise for the source y.
struct SourceWalk {
  bool x0_far;
  int xx, xy;
  bool y0_far;
  int yx, yy;
};

constexpr SourceWalk kWalks[9] = {
    {false, 1, 0, false, 0, 1},  // 0: unused
    {false, 1, 0, false, 0, 1},  // 1: as stored
    {true, -1, 0, false, 0, 1},  // 2: mirrored left to right
    {true, -1, 0, true, 0, -1},  // 3: half turn
    {false, 1, 0, true, 0, -1},  // 4: flipped top to bottom
    {false, 0, 1, false, 1, 0},  // 5: mirrored along the main diagonal
    {false, 0, 1, true, -1, 0},  // 6: quarter turn clockwise
    {true, 0, -1, true, -1, 0},  // 7: mirrored along the other diagonal
    {true, 0, -1, false, 1, 0},  // 8: quarter turn counter-clockwise
};

// Square tiles keep both the rows written and the columns read in cache
// when a quarter turn walks the stored picture down its columns.
constexpr int kTile = 64;

template <int kBytes>
void CopyTurned(const QImage& src, QImage& dst, const SourceWalk& walk) {
  const std::ptrdiff_t src_line = src.bytesPerLine();
  const std::ptrdiff_t step_x = walk.xx * kBytes + walk.yx * src_line;  // per destination column
  const std::ptrdiff_t step_y = walk.xy * kBytes + walk.yy * src_line;  // per destination row
  const std::ptrdiff_t x0 = walk.x0_far ? src.width() - 1 : 0;
  const std::ptrdiff_t y0 = walk.y0_far ? src.height() - 1 : 0;
  const std::uint8_t* origin = src.constBits() + y0 * src_line + x0 * kBytes;
  const int width = dst.width();
  const int height = dst.height();
  for (int ty = 0; ty < height; ty += kTile) {
    const int y_end = std::min(height, ty + kTile);
    for (int tx = 0; tx < width; tx += kTile) {
      const int x_end = std::min(width, tx + kTile);
      for (int y = ty; y < y_end; ++y) {
        std::uint8_t* out = dst.scanLine(y) + static_cast<std::ptrdiff_t>(tx) * kBytes;
        const std::uint8_t* in = origin + y * step_y + tx * step_x;
        for (int x = tx; x < x_end; ++x, out += kBytes, in += step_x) std::memcpy(out, in, kBytes);
      }
    }
  }
}

}  // namespace

QImage ApplyExifOrientation(const QImage& image, int orientation) {
  if (orientation <= 1 || orientation > 8 || image.isNull()) return image;
  const bool swaps = orientation >= 5;
  QImage turned(swaps ? image.height() : image.width(), swaps ? image.width() : image.height(), image.format());
  if (turned.isNull()) return turned;
  turned.setColorTable(image.colorTable());
  turned.setColorSpace(image.colorSpace());
  const SourceWalk& walk = kWalks[orientation];
  switch (image.depth()) {
    case 8:
      CopyTurned<1>(image, turned, walk);
      break;
    case 16:
      CopyTurned<2>(image, turned, walk);
      break;
    case 24:
      CopyTurned<3>(image, turned, walk);
      break;
    case 32:
      CopyTurned<4>(image, turned, walk);
      break;
    case 64:
      CopyTurned<8>(image, turned, walk);
      break;
    default:
      return image;  // packed bits: not a format the decoders make
  }
  return turned;
}

}  // namespace morlinde::imageio
