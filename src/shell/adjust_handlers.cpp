// SPDX-License-Identifier: GPL-3.0-or-later
// The buttons that step the colour shifts and the sharpening strength, and
// the reset.
#include "adjust.h"
#include "main_window.h"

namespace morlinde::shell {

namespace {

using pipeline::AdjustButton;

// Redraws also at a limit, where the coefficient did not move.
void Press(TSDIAppForm& form, AdjustButton button) {
  if (!form.State().HasPicture()) return;
  pipeline::AdjustCoefficient(form.State(), button);
  form.ImgDisp();
}

}  // namespace

void TSDIAppForm::Button_YPClick() { Press(*this, AdjustButton::YP); }
void TSDIAppForm::Button_YMClick() { Press(*this, AdjustButton::YM); }
void TSDIAppForm::Button_VPClick() { Press(*this, AdjustButton::VP); }
void TSDIAppForm::Button_VMClick() { Press(*this, AdjustButton::VM); }
void TSDIAppForm::Button_UPClick() { Press(*this, AdjustButton::UP); }
void TSDIAppForm::Button_UMClick() { Press(*this, AdjustButton::UM); }
void TSDIAppForm::Button_EPPClick() { Press(*this, AdjustButton::EPP); }
void TSDIAppForm::Button_EPClick() { Press(*this, AdjustButton::EP); }
void TSDIAppForm::Button_EMClick() { Press(*this, AdjustButton::EM); }
void TSDIAppForm::Button_EMMClick() { Press(*this, AdjustButton::EMM); }

void TSDIAppForm::RstExecute() {
  if (!state_.HasPicture()) return;
  pipeline::Reset(state_);
  ImgDisp();
}

}  // namespace morlinde::shell
