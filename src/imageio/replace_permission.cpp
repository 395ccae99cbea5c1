// SPDX-License-Identifier: GPL-3.0-or-later
#include "replace_permission.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace morlinde::imageio {
namespace {

// Decides whether a save may put a new file over an existing one. MayReplaceNow gathers the
// folder's stat, the effective user and the group membership from InGroup, and MayReplace judges
// by those values alone. A verdict of kNotWritable is then put to the system once more.
bool InGroup(gid_t group) {
  if (group == getegid()) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

}  // namespace

ReplaceVerdict MayReplace(OwnedMode file, OwnedMode folder, uid_t asker, bool askerInFileGroup) {
  if (asker == 0) return ReplaceVerdict::kAllowed;
  // One class alone decides: with mode 0466 the owner is refused, though group and others may
  // write.
  const mode_t write_bit = asker == file.owner ? S_IWUSR : askerInFileGroup ? S_IWGRP : S_IWOTH;
  if ((file.mode & write_bit) == 0) return ReplaceVerdict::kNotWritable;
  // In a root-owned 1777 folder, user 1001 is stopped here from replacing user 1000's 0666 file.
  if ((folder.mode & S_ISVTX) != 0 && asker != file.owner && asker != folder.owner) {
    return ReplaceVerdict::kOthersInStickyFolder;
  }
  return ReplaceVerdict::kAllowed;
}

bool MayReplaceNow(const char* path, const struct stat& file, const char* folder) {
  struct stat dir {};
  // A folder that cannot be looked at refuses the temporary file too, and
  // that tells the reason.
  if (stat(folder, &dir) != 0) return true;
  const ReplaceVerdict verdict =
      MayReplace({file.st_mode, file.st_uid}, {dir.st_mode, dir.st_uid}, geteuid(), InGroup(file.st_gid));
  if (verdict == ReplaceVerdict::kNotWritable) return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
  return verdict == ReplaceVerdict::kAllowed;
}

}  // namespace morlinde::imageio
