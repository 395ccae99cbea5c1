#include "picture_kind.h"

#include <string>

#include "path_text.h"

namespace morlinde::imageio {
namespace {

struct KindRow {
  int code;
  std::string_view extension;
  std::string_view format;
  std::string_view display;
};

constexpr KindRow kKinds[] = {
    {kBmp, ".bmp", "bmp", "BMP"}, {kJpeg, ".jpg", "jpeg", "JPEG"}, {kTiff, ".tif", "tiff", "TIFF"},
    {kGif, ".gif", "gif", "GIF"}, {kPng, ".png", "png", "PNG"},
};

const KindRow* RowForCode(int code) {
  for (const KindRow& row : kKinds) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

}  // namespace

int KindCodeForPath(std::string_view path) {
  const std::string ext = platform::ExtractFileExt(path);
  for (const KindRow& row : kKinds) {
    if (platform::SameTextIgnoringCase(ext, row.extension)) return row.code;
  }
  return kRefused;
}

std::string_view KindFormatName(int code) {
  const KindRow* row = RowForCode(code);
  return row ? row->format : std::string_view{};
}

std::string_view KindDisplayName(int code) {
  const KindRow* row = RowForCode(code);
  return row ? row->display : std::string_view{};
}

}  // namespace morlinde::imageio
