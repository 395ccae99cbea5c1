// SPDX-License-Identifier: GPL-3.0-or-later
// The picture alone on the whole screen: F11 goes there and back, Esc goes
// back.  The picture is the display run's at a ratio fitted to the screen,
// centred on black, and every key, the wheel, the drag, the steps and the
// slide show work there as in the window.  The window comes back as it
// was: its view, its place and state, and the control that had the focus.
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QPainter>
#include <QShortcut>

#include "image_view.h"
#include "main_window.h"
#include "scaled_screen.h"
#include "screen.h"

namespace morlinde::shell {

void TSDIAppForm::PresentationToggle() {
  if (presentation_.Active()) {
    PresentationLeave();
    return;
  }
  // Nothing shown yet (no load, or only refused ones): nothing to present.
  if (state_.bmp0.Empty()) return;
  presentation_.Enter(state_, WholeScreen());
  focusBefore_ = QApplication::focusWidget();
  imagePlace_ = Image1->pos();
  for (QFrame* bar : {ToolBar1, ToolBar2, ToolBar3}) bar->hide();
  // No control is seen, so none keeps the focus; the keys go to the window
  // and its shortcuts.
  setFocus();
  leaveKey_->setEnabled(true);
  placementBefore_ = platform::ShowFullScreen(*this);
  ImgDisp();
}

void TSDIAppForm::PresentationLeave() {
  if (!presentation_.Active()) return;
  presentation_.Leave(state_, Screen(), CheckBox_A->isChecked());
  leaveKey_->setEnabled(false);
  Image1->move(imagePlace_);
  for (QFrame* bar : {ToolBar1, ToolBar2, ToolBar3}) bar->show();
  platform::ShowAsBefore(*this, placementBefore_, [this] {
    ImgDisp();
    const geometry::ScreenSize outer = geometry::LogicalOuterSize(state_.xsizeF, state_.ysizeF, devicePixelRatioF());
    return QSize(outer.width, outer.height);
  });
  if (focusBefore_) focusBefore_->setFocus();
}

// The image area counts device pixels and the control logical ones
// (scaled_screen.h); it is centred on the screen in logical pixels, which
// on a screen of a whole-number scale are whole device pixels too.
void TSDIAppForm::SizeImageAndWindow() {
  const double scale = devicePixelRatioF();
  const int width = geometry::LogicalSide(state_.xsizeI, scale);
  const int height = geometry::LogicalSide(state_.ysizeI, scale);
  if (!presentation_.Active()) {
    Image1->resize(width, height);
    SetOuterSize(state_.xsizeF, state_.ysizeF);
    return;
  }
  const QSize screen = platform::WholeScreenSize(*this);
  const geometry::ScreenPoint at = geometry::PlaceOnScreen({screen.width(), screen.height()}, width, height);
  Image1->setGeometry(at.x, at.y, width, height);
}

void TSDIAppForm::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (presentation_.Active()) QPainter(this).fillRect(rect(), Qt::black);
}

}  // namespace morlinde::shell
