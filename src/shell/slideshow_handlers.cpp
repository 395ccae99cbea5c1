// SPDX-License-Identifier: GPL-3.0-or-later
// The slide show: the timer steps forward through the folder like the next
// button.
#include "main_window.h"
#include "modal_dialog.h"
#include "slide_show_timer.h"
#include "slide_timer.h"
#include "spin_edit.h"

namespace morlinde::shell {

void TSDIAppForm::Button_SPClick() { Timer1->SetEnabled(true); }
void TSDIAppForm::Button_SEClick() { Timer1->SetEnabled(false); }

// The interval read now rules from the next tick on.  A text that is no
// number ends the tick here; the timer keeps running and tries again.
// While one of the program's modal dialogs is open the tick is let pass
// whole: a save dialog, its overwrite question or an error box acts on the
// picture shown when it opened, and the show goes on at the first tick
// after it has closed.
void TSDIAppForm::Timer1Timer() {
  if (platform::ModalDialogOpen()) return;
  Timer1->SetInterval(slideshow::SlideIntervalMs(SpinEdit_T->Text().toStdString()));
  StepFolderAndLoad(slideshow::Direction::Next, StepLoad::Now);
}

}  // namespace morlinde::shell
