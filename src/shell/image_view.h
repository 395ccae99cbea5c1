// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

#include "raster24.h"

namespace morlinde::shell {

// The image control: shows the displayed raster unscaled from its top-left
// corner, one picture pixel per device pixel; the positions it reports are
// in device pixels too.  It owns the raster and paints it through an image that wraps the
// same memory, so handing a picture over costs no copy.
class ImageView : public QWidget {
  Q_OBJECT

 public:
  explicit ImageView(QWidget* parent = nullptr);

  // Takes the picture by swapping rasters; `picture` receives the previous
  // one.
  void SwapPicture(Raster24& picture);
  // The same without asking for a paint: for a control that has not been
  // painted yet, whose first paint will draw it.
  void SwapPictureUnpainted(Raster24& picture);
  const Raster24& Picture() const { return picture_; }

 signals:
  void MousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
  void MouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
  void WheelTurned(QPoint angle, Qt::KeyboardModifiers modifiers, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  QPoint DevicePixelAt(QPointF logical) const;

  Raster24 picture_;
  QImage view_;  // borrows picture_'s memory
};

}  // namespace morlinde::shell
