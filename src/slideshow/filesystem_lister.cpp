// SPDX-License-Identifier: GPL-3.0-or-later
#include "filesystem_lister.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "natural_name.h"

namespace morlinde::slideshow {

std::vector<std::string> FilesystemLister::List(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
  // A folder that vanishes or stops being readable half-way gives what was
  // read so far: stepping goes on with that, it does not fail.
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return NaturalNameLess(a, b); });
  return names;
}

}  // namespace morlinde::slideshow
