// Stepping through the pictures of the current picture's folder.
#include "file_list.h"
#include "main_window.h"

namespace morlinde::shell {

void TSDIAppForm::SetDirectoryLister(std::unique_ptr<slideshow::DirectoryLister> lister) {
  lister_ = std::move(lister);
}

// Loads straight through ImgGet, not through an entry point: the caption
// keeps the place in the folder.
void TSDIAppForm::StepFolderAndLoad(slideshow::Direction direction) {
  if (slideshow::StepFolder(state_, *lister_, direction)) ImgGet(false, state_.CurrentFile);
}

void TSDIAppForm::Button_BFClick() { StepFolderAndLoad(slideshow::Direction::Previous); }
void TSDIAppForm::Button_FWClick() { StepFolderAndLoad(slideshow::Direction::Next); }

}  // namespace morlinde::shell
