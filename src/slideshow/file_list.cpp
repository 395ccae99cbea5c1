// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_list.h"

#include <optional>

#include "path_text.h"
#include "picture_kind.h"
#include "stepper.h"

namespace morlinde::slideshow {

bool IsPictureName(std::string_view name) { return imageio::KindForPath(name) != imageio::PictureKind::Refused; }

std::vector<std::string> FileGet(std::string_view currentFile, DirectoryLister& lister) {
  const std::string folder = platform::ExtractFilePath(currentFile);
  std::vector<std::string> pictures;
  for (const std::string& name : lister.List(folder)) {
    if (IsPictureName(name)) pictures.push_back(folder + name);
  }
  return pictures;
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
