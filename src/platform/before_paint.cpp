// SPDX-License-Identifier: GPL-3.0-or-later
#include "before_paint.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace morlinde::platform {

// Watches every event of the application, for the first paint of any
// widget: the window's own comes first, before its controls'.
BeforeFirstPaint::BeforeFirstPaint(std::function<void()> take) : take_(std::move(take)) {
  QCoreApplication::instance()->installEventFilter(this);
}

BeforeFirstPaint::~BeforeFirstPaint() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

// `take` may destroy this object: nothing of it is touched after the call.
bool BeforeFirstPaint::eventFilter(QObject* /*watched*/, QEvent* event) {
  if (event->type() == QEvent::Paint && take_) {
    QCoreApplication::instance()->removeEventFilter(this);
    const std::function<void()> take = std::exchange(take_, {});
    take();
  }
  return false;
}

}  // namespace morlinde::platform
