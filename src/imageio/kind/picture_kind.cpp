// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_kind.h"

#include <array>
#include <string>

#include "path_text.h"

namespace morlinde::imageio {
namespace {

// One table ties each picture file kind to its extensions, its toolkit format name and its display
// name, and the functions here all answer from it. KindForPath searches it by extension, while the
// two name lookups go through RowFor by kind. Refused and Clipboard have no row, so both their
// names come back empty.
struct KindRow {
  PictureKind kind;
  std::array<std::string_view, 4> extensions;  // the first is the usual spelling
  std::string_view format;                     // the toolkit's writer; empty when not saved
  std::string_view display;
};

// Unused extension slots are empty views, which the loops over them must skip. Row order is also
// the order of the patterns.
constexpr KindRow kKinds[] = {
    {PictureKind::Bmp, {".bmp"}, "bmp", "BMP"},
    {PictureKind::Jpeg, {".jpg", ".jpeg", ".jpe", ".jfif"}, "jpeg", "JPEG"},
    {PictureKind::Tiff, {".tif", ".tiff"}, "tiff", "TIFF"},
    {PictureKind::Gif, {".gif"}, "gif", "GIF"},
    {PictureKind::Png, {".png"}, "png", "PNG"},
    {PictureKind::Webp, {".webp"}, "", "WebP"},
    {PictureKind::Avif, {".avif"}, "", "AVIF"},
    {PictureKind::Heif, {".heic", ".heif"}, "", "HEIF"},
    {PictureKind::Jxl, {".jxl"}, "", "JPEG XL"},
};

const KindRow* RowFor(PictureKind kind) {
  for (const KindRow& row : kKinds) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

}  // namespace

PictureKind KindForPath(std::string_view path) {
  const std::string ext = platform::ExtractFileExt(path);
  if (ext.empty()) return PictureKind::Refused;
  for (const KindRow& row : kKinds) {
    for (const std::string_view e : row.extensions) {
      // For "photo.JPE" the third spelling in the Jpeg row matches.
      if (!e.empty() && platform::SameTextIgnoringCase(ext, e)) return row.kind;
    }
  }
  return PictureKind::Refused;
}

std::string_view KindFormatName(PictureKind kind) {
  const KindRow* row = RowFor(kind);
  return row ? row->format : std::string_view{};
}

std::string_view KindDisplayName(PictureKind kind) {
  const KindRow* row = RowFor(kind);
  return row ? row->display : std::string_view{};
}

std::string OpenedPatterns() {
  std::string patterns;
  for (const KindRow& row : kKinds) {
    for (const std::string_view e : row.extensions) {
      if (e.empty()) continue;
      // The space goes before all but the first pattern, giving "*.bmp *.jpg" with none at the
      // end.
      if (!patterns.empty()) patterns += ' ';
      patterns += '*';
      patterns += e;
    }
  }
  return patterns;
}

}  // namespace morlinde::imageio
