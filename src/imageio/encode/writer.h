// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "raster24.h"

namespace morlinde::imageio {

// Writes the picture to path in the kind its extension selects (".bmp",
// ".jpg", ".tif", ".gif", ".png" in any letter case): BMP 24 bits, JPEG at
// quality 100, TIFF, GIF reduced to a palette of at most 256 colours, PNG.
// The path is bytes as the file system spells them (a Linux name need not be
// UTF-8) and is opened exactly so.
// Throws platform::PlatformError naming the path when the name has none of
// these extensions, the picture is empty, or anything fails; a failed system
// call gives its own reason ("No space left on device", "Permission
// denied").  The write is atomic: the picture goes to a temporary file in
// the same folder that replaces the target only when complete, keeping an
// existing file's owner, group and permissions where the process may set
// them; after a failure the old file is untouched and no partial file is
// left behind.  An existing file the user may not write (read-only, or
// another's in a sticky folder) is refused with "Permission denied".
// A PNG and a GIF are coded on `threads` cores; the other kinds use one.
void WritePicture(const Raster24& picture, const std::string& path, int threads = 1);

// Told how far a save has come: done rises to total, which is the picture's
// height for BMP, PNG and TIFF, twice it for GIF (the rows are gone through
// twice), and for the toolkit's JPEG writer, which takes the picture
// whole, the height told only at the end (before it, 0 at each write, so
// that a stop is still heard).  False stops the save.
using WriteProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// WritePicture told as it goes.  False when the progress said stop: the
// temporary file is gone and an existing file untouched, as after a
// failure, but a stop is no failure and throws nothing.  Failures throw as
// above.
[[nodiscard]] bool WritePicture(const Raster24& picture, const std::string& path, const WriteProgress& progress,
                                int threads = 1);

// For a name that comes from the toolkit (a dialog, a typed name): the
// file system gets its UTF-8 bytes.
inline void WritePicture(const Raster24& picture, const QString& path, int threads = 1) {
  WritePicture(picture, QFile::encodeName(path).toStdString(), threads);
}
[[nodiscard]] inline bool WritePicture(const Raster24& picture, const QString& path, const WriteProgress& progress,
                                       int threads = 1) {
  return WritePicture(picture, QFile::encodeName(path).toStdString(), progress, threads);
}

}  // namespace morlinde::imageio
