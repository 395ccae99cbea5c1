// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Bilevel and 8-bit grey pictures, the usual form of scanned documents,
// read row by row straight into a one-byte grey image.  libtiff's RGBA
// reader would spend four bytes on every pixel (a gigabyte for a large fax
// page that its file holds in a few kilobytes) and hold a whole strip
// besides.

#include <QImage>

#include <tiffio.h>

#include "tiff_reader.h"

namespace morlinde::load {

// True for a stripped, upright picture of one 1-bit or 8-bit unsigned grey
// sample a pixel, without a colour profile: the layouts ReadGreyRows reads.
bool ReadsAsGreyRows(TIFF* tif);

// The picture of such a directory, already checked against the file.
// Throws DecodeError through the reader when a row cannot be decoded.
QImage ReadGreyRows(const TiffReader& reader);

}  // namespace morlinde::load
