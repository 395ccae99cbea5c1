// SPDX-License-Identifier: GPL-3.0-or-later
// The spin edits of the processing modes: the setters and their handlers.
#include "main_window.h"
#include "mode_setters.h"
#include "spin_edit.h"

namespace morlinde::shell {

namespace {
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

void TSDIAppForm::SpanSet() { SpinEdit_T->setToolTip(Text(SpanHint(SpinEdit_T->Value()))); }

void TSDIAppForm::HokanModeSet() { state_.HokanMode = SpinEdit_IM->Value(); }

void TSDIAppForm::HokanSet() {
  const HokanChoice choice = HokanFor(SpinEdit_IS->Value(), state_.HokanMode);
  if (choice.hokan) state_.Hokan = std::string(*choice.hokan);
  SpinEdit_IM->setToolTip(Text(choice.hintIM));
  if (choice.hintIS) SpinEdit_IS->setToolTip(Text(*choice.hintIS));
}

void TSDIAppForm::EdgeSet() {
  const NamedChoice choice = EdgeFor(SpinEdit_EM->Value());
  state_.Edge = std::string(choice.name);
  SpinEdit_EM->setToolTip(Text(choice.hint));
}

void TSDIAppForm::AveSet() {
  const NamedChoice choice = AveFor(SpinEdit_AM->Value());
  state_.Ave = std::string(choice.name);
  SpinEdit_AM->setToolTip(Text(choice.hint));
}

void TSDIAppForm::AveNumSet() {
  const PassChoice choice = AveNumFor(SpinEdit_AC->Value());
  state_.AveNum = choice.aveNum;
  SpinEdit_AC->setToolTip(Text(choice.hint));
}

// The interval is only a hint until the slide show reads it; it needs no
// picture.
void TSDIAppForm::SpinEdit_TChange() { SpanSet(); }

// Without a picture a change is not remembered: the spin edit shows it, the
// modes catch up when the handler next runs with a picture.
void TSDIAppForm::SpinEdit_IMChange() {
  if (!state_.HasPicture()) return;
  HokanModeSet();
  HokanSet();
  ImgDisp();
}

void TSDIAppForm::SpinEdit_ISChange() {
  if (!state_.HasPicture()) return;
  HokanSet();
  ImgDisp();
}

void TSDIAppForm::SpinEdit_EMChange() {
  if (!state_.HasPicture()) return;
  EdgeSet();
  ImgDisp();
}

void TSDIAppForm::SpinEdit_AMChange() {
  if (!state_.HasPicture()) return;
  AveSet();
  ImgDisp();
}

void TSDIAppForm::SpinEdit_ACChange() {
  if (!state_.HasPicture()) return;
  AveNumSet();
  ImgDisp();
}

}  // namespace morlinde::shell
