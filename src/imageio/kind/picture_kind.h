#pragma once

#include <string_view>

namespace morlinde::imageio {

// What a picture file is taken to be, decided by its extension alone.  The
// same kinds serve reading and writing; the clipboard has a kind of its own
// so that one loader entry serves every road a picture comes by.
enum class PictureKind { Refused, Clipboard, Bmp, Jpeg, Tiff, Gif, Png };

// Whether the kind is one of the five picture files.
constexpr bool IsFileKind(PictureKind kind) { return kind >= PictureKind::Bmp; }

// ".bmp", ".jpg", ".tif", ".gif", ".png" in any letter case give
// PictureKind::Bmp..Png; anything else (".jpeg", ".tiff", no extension) gives
// PictureKind::Refused.  The extension runs from the last dot after the last
// folder separator.
PictureKind KindForPath(std::string_view path);

// The toolkit's name of the coder for a file kind ("bmp", "jpeg", "tiff",
// "gif", "png"), or empty for a kind that is no file.
std::string_view KindFormatName(PictureKind kind);

// A short English name of the kind for messages ("BMP", "JPEG", ...).
std::string_view KindDisplayName(PictureKind kind);

}  // namespace morlinde::imageio
