// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The TIFF Orientation tag's eight ways of storing a picture.  libtiff
// mirrors rows and columns for 1 to 4 itself; 5 to 8 also exchange rows and
// columns, which it leaves to us.

#include <QImage>

namespace morlinde::load {

// True for orientations 5 to 8, whose stored rows are the picture's columns.
bool SwapsRowsAndColumns(int orientation);

// The upright picture from a 32-bit image holding the rows as stored, for
// orientations 5 to 8 (1 to 4 are already upright when read with libtiff's
// top-left request).  Throws DecodeError when memory runs out.
QImage UprightFromStored(const QImage& stored, int orientation);

}  // namespace morlinde::load
