// SPDX-License-Identifier: GPL-3.0-or-later
// Dragging the picture and the typed display size.  Any mouse button pans;
// the picture jumps on release.
#include <QLineEdit>

#include "main_window.h"
#include "panning.h"
#include "sizing.h"

namespace morlinde::shell {

void TSDIAppForm::Image1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
  if (!state_.HasPicture()) return;
  geometry::PressOnImage(state_, X, Y);
}

// A size box that holds no number ends the release after the offsets have
// moved; the press then stays pending until the next release.
void TSDIAppForm::Image1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
  if (!state_.HasPicture()) return;
  if (geometry::ReleaseOnImage(state_, X, Y)) {
    geometry::FrmSizMod2(state_, Screen(), Edit_W->text().toStdString(), Edit_H->text().toStdString());
    ImgDisp();
  }
  geometry::EndRelease(state_);
}

}  // namespace morlinde::shell
