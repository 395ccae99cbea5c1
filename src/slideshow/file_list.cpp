// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_list.h"

#include <optional>

#include "path_text.h"
#include "picture_kind.h"
#include "stepper.h"

namespace morlinde::slideshow {

// Finds the pictures in a path's folder and moves a viewer from one to its neighbour. The folder
// part of the current path goes to the lister, and the names that pass the extension test come
// back as full paths. FolderPictures keeps that result between calls, while FileSearch builds it
// anew for each step.
bool IsPictureName(std::string_view name) { return imageio::KindForPath(name) != imageio::PictureKind::Refused; }

namespace {

std::vector<std::string> PicturesAmong(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<std::string> pictures;
  for (const std::string& name : names) {
    // Joined without a separator, so folder must end in its own or be empty.
    if (IsPictureName(name)) pictures.push_back(folder + name);
  }
  return pictures;
}

}  // namespace

std::vector<std::string> FileGet(std::string_view currentFile, DirectoryLister& lister) {
  const std::string folder = platform::ExtractFilePath(currentFile);
  return PicturesAmong(folder, *lister.ListShared(folder));
}

const std::vector<std::string>& FolderPictures::Of(std::string_view currentFile, DirectoryLister& lister) {
  std::string folder = platform::ExtractFilePath(currentFile);
  DirectoryLister::Names names = lister.ListShared(folder);
  // Compares list pointers, not names; names_ starts null, so the first call always derives.
  if (names != names_ || folder != folder_) {
    pictures_ = PicturesAmong(folder, *names);
    names_ = std::move(names);
    folder_ = std::move(folder);
  }
  return pictures_;
}

bool FileSearch(ViewerState& s, DirectoryLister& lister, Direction direction) {
  const std::optional<StepResult> step = StepInList(FileGet(s.CurrentFile, lister), s.CurrentFile, direction);
  if (!step) return false;
  s.CurrentFile = step->path;
  s.ComSlide = SlidePosition(*step);
  return true;
}

bool StepFolder(ViewerState& s, DirectoryLister& lister, Direction direction) {
  if (!s.HasPicture() || s.IsClipboardPicture()) return false;
  return FileSearch(s, lister, direction);
}

}  // namespace morlinde::slideshow
