// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "directory_lister.h"

namespace morlinde::slideshow {

// The real folder, read with std::filesystem.  The system returns entries
// in no useful order, so the names come back sorted by NaturalNameLess.
class FilesystemLister final : public DirectoryLister {
 public:
  std::vector<std::string> List(const std::string& folder) override;
};

}  // namespace morlinde::slideshow
