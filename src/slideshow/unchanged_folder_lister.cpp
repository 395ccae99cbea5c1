// SPDX-License-Identifier: GPL-3.0-or-later
#include "unchanged_folder_lister.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>

namespace morlinde::slideshow {
namespace {

// File systems whose folder times can stay put while another machine
// changes the folder, or whose times are the server's guess.
bool IsNetworkFileSystem(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0x6969:      // NFS
    case 0x517b:      // SMB
    case 0xff534d42:  // CIFS
    case 0xfe534d42:  // SMB2
    case 0x65735546:  // FUSE (sshfs, rclone, ...)
    case 0x01021997:  // 9P
    case 0x00c36400:  // Ceph
    case 0x5346414f:  // AFS
    case 0x73757245:  // Coda
    case 0x564c:      // NCP
    case 0x7461636f:  // OCFS2
    case 0x01161970:  // GFS2
    case 0x0bd00bd0:  // Lustre
      return true;
    default:
      return false;
  }
}

std::int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Folder times come from a coarse clock: a change made in the same tick as
// a listing may leave the times as they were.  A listing is trusted again
// only when it was taken well after the folder's last change, as git trusts
// its index only for files older than the index.
constexpr std::chrono::seconds kRacyWindow{1};

}  // namespace

std::optional<FolderStamp> StampOfLocalFolder(const std::string& folder) {
  const char* path = folder.empty() ? "." : folder.c_str();
  struct statfs fs {};
  if (::statfs(path, &fs) != 0 || IsNetworkFileSystem(fs.f_type)) return std::nullopt;
  struct stat st {};
  if (::stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FolderStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

std::vector<std::string> UnchangedFolderLister::List(const std::string& folder) { return *ListShared(folder); }

DirectoryLister::Names UnchangedFolderLister::ListShared(const std::string& folder) {
  const std::optional<FolderStamp> stamp = StampOfLocalFolder(folder);
  if (stamp && kept_ && kept_->folder == folder && kept_->stamp == *stamp) return kept_->names;
  // Taken before the listing, so that a change during it is seen as racy.
  const Clock::time_point listedAt = Clock::now();
  Names names = inner_->ListShared(folder);
  kept_.reset();
  if (stamp) {
    const Clock::time_point changed{std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(std::max(stamp->mtimeNs, stamp->ctimeNs)))};
    if (listedAt - changed > kRacyWindow) kept_ = Kept{folder, *stamp, names};
  }
  return names;
}

}  // namespace morlinde::slideshow
