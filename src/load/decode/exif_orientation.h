// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The orientation a camera records in a picture's EXIF block.  Toolkit-free:
// it reads bytes only.

#include <cstdint>
#include <span>

namespace morlinde::load {

// The EXIF orientation (1 to 8) held in an APP1 segment's payload, which
// starts "Exif\0\0" and then a TIFF block.  Only the first Orientation entry
// of the first directory counts, and only as one SHORT of 1 to 8; anything
// else, a payload cut short, or an offset outside it gives 0 (leave the
// picture as stored).  Every offset and count is checked against the
// payload, so any bytes are safe.
int ExifOrientation(std::span<const std::uint8_t> app1);

}  // namespace morlinde::load
