#pragma once

#include <string_view>

namespace morlinde::imageio {

// What a picture file is taken to be, decided by its extension alone.  The
// same codes serve reading and writing; the clipboard has a code of its own
// so that one loader entry serves every road a picture comes by.
enum KindCode : int { kRefused = 0, kClipboard = 1, kBmp = 2, kJpeg = 3, kTiff = 4, kGif = 5, kPng = 6 };

// ".bmp", ".jpg", ".tif", ".gif", ".png" in any letter case give kBmp..kPng;
// anything else (".jpeg", ".tiff", no extension) gives kRefused.  The
// extension runs from the last dot after the last folder separator.
int KindCodeForPath(std::string_view path);

// The toolkit's name of the coder for a file kind ("bmp", "jpeg", "tiff",
// "gif", "png"), or empty for a code that names no file kind.
std::string_view KindFormatName(int code);

// A short English name of the kind for messages ("BMP", "JPEG", ...).
std::string_view KindDisplayName(int code);

}  // namespace morlinde::imageio
