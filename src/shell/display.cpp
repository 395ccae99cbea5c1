// SPDX-License-Identifier: GPL-3.0-or-later
// The display run: the picture, its sizes, the caption and the read-outs.
#include <QLabel>
#include <QLineEdit>

#include <utility>

#include "before_paint.h"
#include "display_run.h"
#include "foreground_gate.h"
#include "image_view.h"
#include "main_window.h"
#include "number_text.h"
#include "path_text.h"

namespace morlinde::shell {

namespace {
QString Text(const std::string& text) { return QString::fromStdString(text); }

// A read-out behind one blank.  (Built by appending: GCC 12 warns falsely
// about `" " + std::string&&`.)
QString Blank(const std::string& text) {
  std::string shown = " ";
  shown += text;
  return Text(shown);
}
}  // namespace

// The read-ahead waits while a display run has the cores.
void TSDIAppForm::ImgDisp() {
  StartTime();
  FormCapDisp();
  const slideshow::ForegroundWork foreground;
  pipeline::RenderDisplay(state_, workA_, workB_);
  ShowRendered();
}

bool TSDIAppForm::ImgDisp(pipeline::RunProgress& progress) {
  StartTime();
  FormCapDisp();
  const slideshow::ForegroundWork foreground;
  // A stopped run has made part of a picture only; the control keeps the
  // one it shows.
  if (!pipeline::RenderDisplay(state_, workA_, workB_, progress)) return false;
  ShowRendered();
  return true;
}

// Until the window is on the screen its thread has the showing to do
// (mapping, exposure, the frame's size, the first paint of the frame), none
// of which needs the picture; the run goes on beside it, on the other core
// (on both, each side slowed the other: 2 MP started about 7 ms later).
// The sizes and read-outs are known before the run, so the window is shown
// complete but for the picture and the run's time.
void TSDIAppForm::ImgDispWhileShowing() {
  StartTime();
  FormCapDisp();
  ShowSizes();
  firstRun_ = std::async(std::launch::async, [this] {
    const slideshow::ForegroundWork foreground;
    pipeline::RenderDisplayOnOneCore(state_, workA_, workB_);
    // The read-out gives the run's own time, not the wait for the window.
    sw_.Stop();
  });
  firstRunGate_ = std::make_unique<platform::BeforeFirstPaint>([this] { Handle([] {}); });
}

// Taken before the window's first paint (or by a handler before that): the
// picture goes in without asking for a paint of its own, since the first
// paint is the one that draws it.  The time read-out follows once the
// window is on the screen; a change now would cost a second paint that
// waits for the display to take the first.  A run that failed leaves the
// control without a picture, and its error goes to whoever takes it.
void TSDIAppForm::TakeFirstRun() {
  if (!firstRun_.valid()) return;
  firstRunGate_.reset();
  std::exchange(firstRun_, {}).get();
  Image1->SwapPictureUnpainted(workB_);
  workB_.SetSize(state_.xsizeI, state_.ysizeI);
  AfterFirstPaint([this] { StopTime(); });
}

void TSDIAppForm::DropFirstRun() noexcept {
  firstRunGate_.reset();
  if (firstRun_.valid()) firstRun_.wait();
  firstRun_ = {};
}

void TSDIAppForm::ShowRendered() {
  // Image1 takes B, and B takes the previous picture's memory for the next
  // run.  Resizing it now gives back what a whole-picture render left there.
  Image1->SwapPicture(workB_);
  workB_.SetSize(state_.xsizeI, state_.ysizeI);
  ShowSizes();
  StopTime();
}

void TSDIAppForm::ShowSizes() {
  SizeImageAndWindow();
  using platform::FloatToStrOneDecimal;
  using platform::IntToStr;
  Label_P->setText(Blank(IntToStr(state_.ratio) + "%"));
  Edit_W->setText(Text(IntToStr(state_.xsizeI)));
  Edit_H->setText(Text(IntToStr(state_.ysizeI)));
  Label_YC->setText(Blank(FloatToStrOneDecimal(state_.CoefY)));
  Label_VC->setText(Blank(FloatToStrOneDecimal(state_.CoefV)));
  Label_UC->setText(Blank(FloatToStrOneDecimal(state_.CoefU)));
  Label_EC->setText(Blank(FloatToStrOneDecimal(state_.CoefE)));
}

// The caption describes the picture on screen.  After a load that failed,
// CurrentFile (and the place in the folder a step gave it) belong to the
// file that failed, not to the picture still shown, so neither appears.
void TSDIAppForm::FormCapDisp() {
  const std::string none;
  const std::string& slide = state_.ShownFile == state_.CurrentFile ? state_.ComSlide : none;
  QString caption = Text("Morlinde(" + state_.OS + ") " + platform::ExtractFileName(state_.ShownFile) + state_.ComSize +
                         state_.ComPos + slide);
  // The toolkit reads "[*]" in a title as a modified-mark placeholder; a
  // file name holding it must show as it is.
  caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  setWindowTitle(caption);
}

void TSDIAppForm::StartTime() { sw_.Start(); }

void TSDIAppForm::StopTime() {
  sw_.Stop();
  Label_T->setText(Text(sw_.ElapsedText()));
  // Sized to its text.
  Label_T->resize(Label_T->sizeHint().width(), Label_T->height());
}

}  // namespace morlinde::shell
