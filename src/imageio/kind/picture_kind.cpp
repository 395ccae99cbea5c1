#include "picture_kind.h"

#include <string>

#include "path_text.h"

namespace morlinde::imageio {
namespace {

struct KindRow {
  PictureKind kind;
  std::string_view extension;
  std::string_view format;
  std::string_view display;
};

constexpr KindRow kKinds[] = {
    {PictureKind::Bmp, ".bmp", "bmp", "BMP"},    {PictureKind::Jpeg, ".jpg", "jpeg", "JPEG"},
    {PictureKind::Tiff, ".tif", "tiff", "TIFF"}, {PictureKind::Gif, ".gif", "gif", "GIF"},
    {PictureKind::Png, ".png", "png", "PNG"},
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
  for (const KindRow& row : kKinds) {
    if (platform::SameTextIgnoringCase(ext, row.extension)) return row.kind;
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

}  // namespace morlinde::imageio
