// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

namespace morlinde::platform {

// Calls `take` once, on the window's thread, as the first paint of any
// widget begins, before that widget paints.  For work begun off the
// window's thread while the window is being shown and exposed, which the
// paint then needs.  Anything `take` changes on a widget not yet painted in
// this paint is painted with it, but a change that asks for a repaint costs
// a second paint straight after the first, which waits for the display to
// have taken the first.  Destroyed before any paint, it never calls.
class BeforeFirstPaint final : public QObject {
 public:
  explicit BeforeFirstPaint(std::function<void()> take);
  ~BeforeFirstPaint() override;
  BeforeFirstPaint(const BeforeFirstPaint&) = delete;
  BeforeFirstPaint& operator=(const BeforeFirstPaint&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> take_;
};

}  // namespace morlinde::platform
