// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The encoders WritePicture chooses from.  Each writes one picture to an
// open device and throws platform::PlatformError when it cannot.

#include <QIODevice>
#include <QString>

#include <functional>
#include <string_view>

#include "raster24.h"

namespace morlinde::imageio {

// Told the rows an encoder has finished so far; false stops it, and it
// throws EncodeStopped.
using RowsDone = std::function<bool(int rows)>;
struct EncodeStopped {};

// A 24-bit bottom-up BMP straight from the raster's rows, which already have
// the file's layout (blue, green, red, rows padded to four bytes); the
// toolkit's BMP writer would first make a 32-bit copy of the whole picture.
void WriteBmp(const Raster24& picture, QIODevice& device, const RowsDone& rowsDone = {});

// A GIF of at most 256 colours: a picture that has no more keeps them
// exactly, any other is reduced to a palette cut from its histogram.  The
// rows are gone through twice, once to count their colours and once to
// code them, each time on `threads` threads (at least one) into the same
// bytes whatever their number, and told each time: 2 x height in all.
void WriteGif(const Raster24& picture, QIODevice& device, const RowsDone& rowsDone = {}, int threads = 1);

// A PNG of 8-bit red, green, blue, deflated in stripes on `threads`
// threads (the program's core count, which its caller knows; at least one)
// into the same bytes whatever
// their number.  The rows are told as their stripes are written.
void WritePng(const Raster24& picture, QIODevice& device, const RowsDone& rowsDone = {}, int threads = 1);

// An uncompressed TIFF of 8-bit red, green, blue through libtiff, a row at
// a time (the big form past 4 GiB).
void WriteTiff(const Raster24& picture, QIODevice& device, const RowsDone& rowsDone = {});

// JPEG through the toolkit's writer, fed a view of the raster without
// copying it.  format is "jpeg", or "tiff" and "png" for the writers the
// viewer used before WriteTiff and WritePng, which the benchmark compares.
void WriteWithToolkit(const Raster24& picture, QIODevice& device, std::string_view format);

}  // namespace morlinde::imageio
