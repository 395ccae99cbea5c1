// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <vector>

#include "directory_lister.h"

namespace morlinde::fakes {

// A scripted file system: each folder text maps to its entry names in the
// order they are to be returned.  Records every folder asked for.
class FakeDirectoryLister final : public slideshow::DirectoryLister {
 public:
  std::map<std::string, std::vector<std::string>> folders;
  std::vector<std::string> asked;

  std::vector<std::string> List(const std::string& folder) override {
    asked.push_back(folder);
    const auto it = folders.find(folder);
    return it == folders.end() ? std::vector<std::string>{} : it->second;
  }
};

}  // namespace morlinde::fakes
