// SPDX-License-Identifier: GPL-3.0-or-later
// Keys that stand for buttons.  They are shortcuts of the whole window, so
// they work wherever the focus is; none of them is a key that an edit box or
// a spin edit of this window uses (those take typing, the arrows, Home, End,
// and Ctrl with X, C, V, Z, Y and A), so each control keeps its own keys.  A
// key does exactly what a click on its button does.  F11 shows the picture
// alone on the screen and back; Esc brings it back too, but is the
// window's key only while the picture is alone, when no control is seen:
// at other times it stays with the focused control or an open dialog.
#include <QPushButton>
#include <QShortcut>

#include "enter_clicks.h"
#include "main_window.h"

namespace morlinde::shell {

void TSDIAppForm::BindKeys() {
  struct KeyRow {
    QPushButton* button;
    QList<QKeySequence> keys;
  };
  // Ctrl++ is typed with Shift on most layouts and without it on the
  // keypad; Ctrl+= is the same key unshifted.  The keypad's keys match the
  // sequences without the keypad, as the toolkit tries both.
  const KeyRow rows[] = {
      {Button_FW, {QKeySequence(Qt::Key_PageDown)}},
      {Button_BF, {QKeySequence(Qt::Key_PageUp)}},
      {Button_P,
       {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus),
        QKeySequence(Qt::CTRL | Qt::Key_Equal)}},
      {Button_M, {QKeySequence(Qt::CTRL | Qt::Key_Minus)}},
      {Button_O, {QKeySequence(Qt::CTRL | Qt::Key_0)}},
  };
  for (const KeyRow& row : rows) {
    auto* shortcut = new QShortcut(this);
    shortcut->setKeys(row.keys);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, row.button, &QAbstractButton::click);
    // A layout may offer one key press both as Ctrl++ and as Ctrl+Shift++;
    // both are this shortcut's, so the toolkit's "ambiguous" is no doubt.
    connect(shortcut, &QShortcut::activatedAmbiguously, row.button, &QAbstractButton::click);
  }
  new QShortcut(QKeySequence(Qt::Key_F11), this, this, Runs(&TSDIAppForm::PresentationToggle), Qt::WindowShortcut);
  leaveKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, Runs(&TSDIAppForm::PresentationLeave),
                            Qt::WindowShortcut);
  leaveKey_->setEnabled(false);
  platform::LetEnterClickButtons(*this);
}

}  // namespace morlinde::shell
