// SPDX-License-Identifier: GPL-3.0-or-later
#include "enter_clicks.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace morlinde::platform {

namespace {

class EnterClicks : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Only the bare key: Ctrl+Enter and the like stay free for shortcuts.
    const bool bare = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!enter || !bare || button == nullptr) return QObject::eventFilter(watched, event);
    // A held key clicks once, as Space does.
    if (!key->isAutoRepeat()) button->click();
    return true;
  }
};

}  // namespace

void LetEnterClickButtons(QWidget& window) {
  auto* filter = new EnterClicks(&window);
  for (QPushButton* button : window.findChildren<QPushButton*>()) button->installEventFilter(filter);
  for (QToolButton* button : window.findChildren<QToolButton*>()) button->installEventFilter(filter);
}

}  // namespace morlinde::platform
