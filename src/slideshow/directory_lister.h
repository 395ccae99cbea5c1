// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace morlinde::slideshow {

// Reads the names in one folder.  The folder stepping sees the file system
// only through this, so its tests can script a folder.
class DirectoryLister {
 public:
  virtual ~DirectoryLister() = default;

  // The names of every entry of the folder (files, folders, hidden names;
  // not "." and ".."), in the order they are to be stepped through.  The
  // empty text stands for the process's current folder.  A folder that does
  // not exist or cannot be read gives an empty list.
  virtual std::vector<std::string> List(const std::string& folder) = 0;
};

}  // namespace morlinde::slideshow
