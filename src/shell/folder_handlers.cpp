// SPDX-License-Identifier: GPL-3.0-or-later
// Stepping through the pictures of the current picture's folder.
#include <QTimer>

#include <optional>
#include <string>

#include "main_window.h"
#include "modal_dialog.h"
#include "picture_prefetch.h"
#include "stepper.h"

namespace morlinde::shell {

namespace {
// How soon a picture that waited for a dialog to close tries again.
constexpr int kLandedRetryMs = 100;
}  // namespace

void TSDIAppForm::SetDirectoryLister(std::unique_ptr<slideshow::DirectoryLister> lister) {
  lister_ = std::move(lister);
}

// Loads straight through ImgGet, not through an entry point: the caption
// keeps the place in the folder.  The read-ahead takes the neighbours from
// the step, which has listed the folder once for both.  A click that lands
// on a picture not yet decoded leaves the decode to a worker and the window
// free: the next click moves on from the picture landed on, and the decode
// it made obsolete stops.  The slide show waits instead, so that each of
// its ticks shows its picture.
void TSDIAppForm::StepFolderAndLoad(slideshow::Direction direction, StepLoad load) {
  const std::optional<slideshow::StepResult> step = stepper_.Step(state_, *lister_, direction);
  if (!step) return;
  Prefetch().Stepped(*step);
  if (load == StepLoad::WhenDecoded && Prefetch().DecodeForStep()) return;
  ImgGet(false, step->path);
}

// A step's picture has been decoded on a worker.  While one of the
// program's dialogs is open the load waits for it to close: the dialog acts
// on the picture shown when it opened.
void TSDIAppForm::LoadLanded(const std::string& path) {
  if (closing_ || state_.CurrentFile != path) return;
  if (platform::ModalDialogOpen()) {
    QTimer::singleShot(kLandedRetryMs, this, [this, path] { LoadLanded(path); });
    return;
  }
  Handle([this, path] { ImgGet(false, path); });
}

void TSDIAppForm::Button_BFClick() { StepFolderAndLoad(slideshow::Direction::Previous, StepLoad::WhenDecoded); }
void TSDIAppForm::Button_FWClick() { StepFolderAndLoad(slideshow::Direction::Next, StepLoad::WhenDecoded); }

PicturePrefetch& TSDIAppForm::Prefetch() {
  if (!prefetch_) {
    prefetch_ = std::make_shared<PicturePrefetch>(
        [this] {
          // Only the picture on screen has neighbours worth decoding: after a
          // refused or failed load the steps go on from a file not shown.
          if (closing_ || state_.ShownFile != state_.CurrentFile || state_.IsClipboardPicture()) return;
          // Reading ahead is no request of the user's: a failure here is no
          // error to show, and the step decodes as it always did.
          try {
            // Through the stepper, so that the first step finds the
            // folder's pictures already picked from its names.
            prefetch_->RequestNeighbours(state_.CurrentFile, [this]() -> const std::vector<std::string>& {
              return stepper_.Pictures(state_.CurrentFile, *lister_);
            });
          } catch (...) {
          }
        },
        [this](const std::string& path) { LoadLanded(path); });
  }
  return *prefetch_;
}

}  // namespace morlinde::shell
