// SPDX-License-Identifier: GPL-3.0-or-later
#include "spin_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "number_text.h"

namespace morlinde::platform {

namespace {

// Builds a number field from a line edit and two arrow buttons, with the editor's text as the only
// store of the value. Arrows and the Up and Down keys go through Step() and SetValue() to that
// text, and the editor's textChanged signal is passed on as Changed. The event filter on the
// editor sees keys and focus changes first, which is where typing is restricted and the range
// enforced on leaving.
constexpr int kArrowWidth = 13;

// Only what can be part of a signed decimal number may be typed; pasting is
// not filtered, as in the classic control.
bool IsAcceptedKeyText(const QString& text) {
  // isDigit() also accepts the digits of other scripts, hence the ASCII limit.
  for (const QChar c : text) {
    if (!(c.isDigit() && c.unicode() < 128) && c != u'+' && c != u'-') return false;
  }
  return true;
}

QToolButton* MakeArrow(Qt::ArrowType arrow, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setArrowType(arrow);
  // A click on an arrow must not take the focus from the editor, or the correction on leaving
  // would run before the step.
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRepeat(true);
  return button;
}

}  // namespace

SpinEdit::SpinEdit(SpinRange range, int value, QWidget* parent)
    : QWidget(parent),
      range_(range),
      editor_(new QLineEdit(this)),
      up_(MakeArrow(Qt::UpArrow, this)),
      down_(MakeArrow(Qt::DownArrow, this)) {
  // Set before the signal is connected, so construction emits no Changed.
  editor_->setText(QString::fromStdString(IntToStr(SpinClamp(value, range_))));
  editor_->installEventFilter(this);
  setFocusProxy(editor_);
  setFocusPolicy(Qt::StrongFocus);
  connect(editor_, &QLineEdit::textChanged, this, &SpinEdit::Changed);
  connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
  ArrangeParts();
}

int SpinEdit::Value() const { return SpinValueOfText(editor_->text().toStdString(), range_); }

void SpinEdit::SetValue(int value) {
  const QString text = QString::fromStdString(IntToStr(SpinClamp(value, range_)));
  // Texts are compared, not numbers: with "007" in the box, SetValue(7) still rewrites it to "7"
  // and signals.
  if (text != editor_->text()) editor_->setText(text);
}

QString SpinEdit::Text() const { return editor_->text(); }

void SpinEdit::SetText(const QString& text) {
  if (text != editor_->text()) editor_->setText(text);
}

void SpinEdit::Step(int direction) { SetValue(SpinStepped(editor_->text().toStdString(), direction, range_)); }

bool SpinEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
        Step(key->key() == Qt::Key_Up ? +1 : -1);
        return true;
      }
      const QString text = key->text();
      // Backspace and the like carry a control character or no text, so they pass on to the
      // editor, as do key combinations with Ctrl, Alt or Meta.
      const bool printable = !text.isEmpty() && text.at(0).isPrint();
      const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
      if (printable && !command && !IsAcceptedKeyText(text)) return true;
    } else if (event->type() == QEvent::FocusOut) {
      // Switching to another window or opening a popup is no leaving of the
      // control; only a move of the focus within the window is.
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        // An empty result means there is nothing to correct, and the text stays as typed.
        if (const auto bound = SpinValueOnExit(editor_->text().toStdString(), range_)) SetValue(*bound);
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SpinEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ArrangeParts();
}

void SpinEdit::ArrangeParts() {
  const int w = width(), h = height();
  // A very narrow control is shared evenly: at width 20 the arrows get 10, not 13.
  const int arrowW = std::min(kArrowWidth, w / 2);
  editor_->setGeometry(0, 0, w - arrowW, h);
  up_->setGeometry(w - arrowW, 0, arrowW, h / 2);
  // The lower arrow takes the odd pixel: height 23 splits into 11 and 12.
  down_->setGeometry(w - arrowW, h / 2, arrowW, h - h / 2);
}

}  // namespace morlinde::platform
