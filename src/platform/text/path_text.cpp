// SPDX-License-Identifier: GPL-3.0-or-later
#include "path_text.h"

#include <cctype>

namespace morlinde::platform {
namespace {

// Splits path texts at the last '/' and compares texts without regard to case. Name and folder are
// cut at the same index, so folder plus name always gives the path back.
std::size_t NameStart(std::string_view path) {
  const std::size_t sep = path.rfind('/');
  return sep == std::string_view::npos ? 0 : sep + 1;
}

}  // namespace

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

std::string ExtractFileExt(std::string_view path) {
  const std::size_t start = NameStart(path);
  const std::size_t dot = path.find_last_of('.');
  // A dot before the name belongs to a folder: "/a.b/c" has its dot at 2 and its name at 5, so no
  // extension.
  if (dot == std::string_view::npos || dot < start) return {};
  return std::string(path.substr(dot));
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower() is undefined for negative values other than EOF, which bytes beyond ASCII can be
    // as plain char.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace morlinde::platform
