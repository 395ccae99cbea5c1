// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The checks a TIFF's first directory passes before any picture-sized
// allocation: its strips or tiles fit in the file, and the file is long
// enough for the picture it declares at its coding's best case.

#include <tiffio.h>

#include <cstdint>

namespace morlinde::load {

// Throws DecodeError when the coded data inside a file of file_size bytes
// cannot explain the picture of tif's directory (already checked by
// CheckDeclaredSize; SizeExplainedByFile), when a tile is far larger than
// the picture, or when the strips or tiles are more than the file can list
// or claim more bytes than it has.
void CheckTiffData(TIFF* tif, std::uint64_t file_size);

}  // namespace morlinde::load
