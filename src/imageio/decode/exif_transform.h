#pragma once

// Turning a decoded picture upright by its EXIF orientation.

#include <QImage>

namespace morlinde::imageio {

// The picture turned as orientation asks (2 mirrors left to right, 3 turns
// half way, 4 flips top to bottom, 5 mirrors along the main diagonal, 6
// turns a quarter clockwise, 7 mirrors along the other diagonal, 8 turns a
// quarter counter-clockwise), as the toolkit's reader does when it turns
// pictures itself.  Orientation 1 and values outside 1 to 8 give the
// picture back as it is.  The format must store whole bytes a pixel; the
// result keeps format, colour table and colour space.  A null image means
// the memory for the turned copy was refused.
QImage ApplyExifOrientation(const QImage& image, int orientation);

}  // namespace morlinde::imageio
