// SPDX-License-Identifier: GPL-3.0-or-later
// The zoom steps and the actual-size button.  Each sizes the image area and
// the window from the new ratio, so a typed display size gives way to the
// standard one, and redraws also when the step was 0.
#include "main_window.h"
#include "step_ratio.h"

namespace morlinde::shell {

namespace {

void Step(TSDIAppForm& form, bool decrease, bool coarse) {
  if (!form.State().HasPicture()) return;
  geometry::StepRatio(form.State(), decrease, coarse);
  form.StandardSizing();
  form.ImgDisp();
}

}  // namespace

void TSDIAppForm::ImgIncIncExecute() { Step(*this, false, true); }
void TSDIAppForm::ImgIncExecute() { Step(*this, false, false); }
void TSDIAppForm::ImgDecExecute() { Step(*this, true, false); }
void TSDIAppForm::ImgDecDecExecute() { Step(*this, true, true); }

void TSDIAppForm::OrgExecute() {
  if (!state_.HasPicture()) return;
  geometry::ActualSize(state_);
  StandardSizing();
  ImgDisp();
}

}  // namespace morlinde::shell
