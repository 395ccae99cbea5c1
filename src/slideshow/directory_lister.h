// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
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

  // The same names, shared.  A lister that keeps an unchanged folder's names
  // gives the very same list again, so that what a caller derived from it
  // (the pictures among the names) may be kept while the list is the same;
  // any other gives a new list every call.
  using Names = std::shared_ptr<const std::vector<std::string>>;
  virtual Names ListShared(const std::string& folder) {
    return std::make_shared<const std::vector<std::string>>(List(folder));
  }
};

}  // namespace morlinde::slideshow
