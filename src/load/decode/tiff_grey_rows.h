// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Bilevel and 8-bit grey pictures, the usual form of scanned documents,
// read row by row straight into the sink as one-byte grey.  libtiff's RGBA
// reader would spend four bytes on every pixel and hold a whole strip
// besides (a large fax page in a single strip is held in a few kilobytes
// of its file).

#include <tiffio.h>

#include "picture_sink.h"
#include "tiff_reader.h"

namespace morlinde::load {

// True for a stripped, upright picture of one 1-bit or 8-bit unsigned grey
// sample a pixel, without a colour profile: the layouts ReadGreyRows reads.
bool ReadsAsGreyRows(TIFF* tif);

// Declares the picture of such a directory, already checked against the
// file, to the sink and writes its rows.  Throws DecodeError through the
// reader when a row cannot be decoded or the sink is abandoned.
void ReadGreyRows(const TiffReader& reader, PictureSink& sink);

}  // namespace morlinde::load
