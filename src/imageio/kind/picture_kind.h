// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace morlinde::imageio {

// What a picture file is taken to be, decided by its extension alone.  The
// first five kinds serve reading and writing; WebP, AVIF, HEIF and JPEG XL
// are read only.  The clipboard has a kind of its own so that one loader
// entry serves every road a picture comes by.
enum class PictureKind { Refused, Clipboard, Bmp, Jpeg, Tiff, Gif, Png, Webp, Avif, Heif, Jxl };

// Whether the kind is a picture file Morlinde opens.
constexpr bool IsFileKind(PictureKind kind) { return kind >= PictureKind::Bmp; }

// Whether Morlinde also saves the kind: the first five.
constexpr bool IsSavedKind(PictureKind kind) { return kind >= PictureKind::Bmp && kind <= PictureKind::Png; }

// The kind of a path by its extension, in any letter case: ".bmp"; ".jpg",
// ".jpeg", ".jpe", ".jfif"; ".tif", ".tiff"; ".gif"; ".png"; ".webp";
// ".avif"; ".heic", ".heif"; ".jxl".  Anything else (no extension, say)
// gives PictureKind::Refused.  The extension runs from the last dot after
// the last folder separator.
PictureKind KindForPath(std::string_view path);

// The toolkit's name of the coder for a saved kind ("bmp", "jpeg", "tiff",
// "gif", "png"), or empty for any other.
std::string_view KindFormatName(PictureKind kind);

// A short English name of the kind for messages ("BMP", "JPEG", ...).
std::string_view KindDisplayName(PictureKind kind);

// Every file name pattern Morlinde opens, space-separated ("*.bmp *.jpg
// ..."), for the open dialog's filter.
std::string OpenedPatterns();

}  // namespace morlinde::imageio
