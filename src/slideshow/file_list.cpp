#include "file_list.h"

#include <algorithm>

#include "number_text.h"
#include "path_text.h"
#include "picture_kind.h"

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

bool FileSearch(ViewerState& s, DirectoryLister& lister, Direction direction, std::vector<std::string>* listed) {
  std::vector<std::string> folder = FileGet(s.CurrentFile, lister);
  const std::vector<std::string>& list = listed ? (*listed = std::move(folder)) : folder;
  const auto found = std::find(list.begin(), list.end(), s.CurrentFile);
  if (found == list.end()) return false;  // also for an empty list
  const std::size_t n = list.size();
  const std::size_t k = static_cast<std::size_t>(found - list.begin());
  const std::size_t next = direction == Direction::Next ? (k + 1 == n ? 0 : k + 1) : (k == 0 ? n - 1 : k - 1);
  s.CurrentFile = list[next];
  s.ComSlide = " [" + platform::IntToStr(static_cast<long long>(next + 1)) + "/" +
               platform::IntToStr(static_cast<long long>(n)) + "]";
  return true;
}

bool StepFolder(ViewerState& s, DirectoryLister& lister, Direction direction, std::vector<std::string>* listed) {
  if (!s.HasPicture() || s.IsClipboardPicture()) return false;
  return FileSearch(s, lister, direction, listed);
}

}  // namespace morlinde::slideshow
