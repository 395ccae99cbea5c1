// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace morlinde::imageio {

// A save renames a new file over the old one, which the folder's write
// permission alone would allow.  It is refused where writing the old file in
// place would be, so that a read-only file or another user's file stays as
// its owner left it, and where a sticky folder (/tmp) keeps a file to its
// owner.
enum class ReplaceVerdict { kAllowed, kNotWritable, kOthersInStickyFolder };

struct OwnedMode {
  mode_t mode;
  uid_t owner;
};

// The rule alone, for the effective user `asker`, who may or may not belong
// to the file's group: the owner's, the group's or the others' write bit,
// whichever class the asker falls in first; root writes and replaces
// anything.
ReplaceVerdict MayReplace(OwnedMode file, OwnedMode folder, uid_t asker, bool askerInFileGroup);

// The same for this process and an existing file (its stat given) in
// folder, taking the system's word where an access list grants what the
// mode bits deny.
bool MayReplaceNow(const char* path, const struct stat& file, const char* folder);

}  // namespace morlinde::imageio
