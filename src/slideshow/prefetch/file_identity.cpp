// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_identity.h"

#include <sys/stat.h>

namespace morlinde::slideshow {

namespace {
// Takes a file's identity from a single stat call, folding each timestamp into one nanosecond
// count: 2 s and 5 ns become 2000000005.
std::int64_t Nanoseconds(const struct timespec& t) {
  // Widened first, since 3 s in nanoseconds already overflows 32 bits.
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}
}  // namespace

std::optional<FileIdentity> StatIdentity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::int64_t>(st.st_size);
  id.mtimeNs = Nanoseconds(st.st_mtim);
  id.ctimeNs = Nanoseconds(st.st_ctim);
  return id;
}

}  // namespace morlinde::slideshow
