// Stepping through the pictures of the current picture's folder.
#include "file_list.h"
#include "main_window.h"
#include "picture_prefetch.h"

namespace morlinde::shell {

void TSDIAppForm::SetDirectoryLister(std::unique_ptr<slideshow::DirectoryLister> lister) {
  lister_ = std::move(lister);
}

// Loads straight through ImgGet, not through an entry point: the caption
// keeps the place in the folder.
void TSDIAppForm::StepFolderAndLoad(slideshow::Direction direction) {
  if (!slideshow::StepFolder(state_, *lister_, direction)) return;
  Prefetch().Stepped(direction, state_.CurrentFile);
  ImgGet(false, state_.CurrentFile);
}

void TSDIAppForm::Button_BFClick() { StepFolderAndLoad(slideshow::Direction::Previous); }
void TSDIAppForm::Button_FWClick() { StepFolderAndLoad(slideshow::Direction::Next); }

PicturePrefetch& TSDIAppForm::Prefetch() {
  if (!prefetch_) {
    prefetch_ = std::make_shared<PicturePrefetch>([this] {
      // Only the picture on screen has neighbours worth decoding: after a
      // refused or failed load the steps go on from a file not shown.
      if (closing_ || state_.ShownFile != state_.CurrentFile || state_.IsClipboardPicture()) return;
      // Reading ahead is no request of the user's: a failure here is no
      // error to show, and the step decodes as it always did.
      try {
        prefetch_->RequestNeighbours(state_.CurrentFile, *lister_);
      } catch (...) {
      }
    });
  }
  return *prefetch_;
}

}  // namespace morlinde::shell
