// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morlinde::slideshow {

// What tells one version of a file from another without reading it: a file
// replaced, rewritten or touched since it was decoded differs in at least one
// of these.  The change time is the one a writer cannot set: a file
// rewritten in place at the same size with its modification time put back
// (as an archiver or touch -d can) differs only there.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t ctimeNs = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at path (the system's bytes) as stat sees it, or
// nothing when it cannot be read.
std::optional<FileIdentity> StatIdentity(const std::string& path);

}  // namespace morlinde::slideshow
