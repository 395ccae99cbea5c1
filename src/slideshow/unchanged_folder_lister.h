// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "directory_lister.h"

namespace morlinde::slideshow {

// What says whether a folder has changed: it is the same folder (device,
// inode) with the same modification and change times to the nanosecond.
// Any entry added, removed or renamed changes both times.
struct FolderStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t ctimeNs = 0;
  bool operator==(const FolderStamp&) const = default;
};

// The folder's stamp now, or nothing when it cannot be read or lies on a
// network file system, whose times another machine may leave unchanged.
std::optional<FolderStamp> StampOfLocalFolder(const std::string& folder);

// A lister that reads a folder once and gives the same names again while
// the folder is unchanged, so that a step in a folder of 50,000 pictures
// does not read 50,000 names to learn that nothing happened.  Every call
// still looks at the folder as it is at that moment: a changed stamp, a
// network file system, or a listing that may have raced a change lists it
// again.
class UnchangedFolderLister final : public DirectoryLister {
 public:
  using Clock = std::chrono::system_clock;
  explicit UnchangedFolderLister(std::unique_ptr<DirectoryLister> inner) : inner_(std::move(inner)) {}

  std::vector<std::string> List(const std::string& folder) override;
  Names ListShared(const std::string& folder) override;

 private:
  struct Kept {
    std::string folder;
    FolderStamp stamp;
    Names names;
  };
  std::unique_ptr<DirectoryLister> inner_;
  std::optional<Kept> kept_;
};

}  // namespace morlinde::slideshow
