// SPDX-License-Identifier: GPL-3.0-or-later
#include "image_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "raster_image.h"
#include "scaled_screen.h"

namespace morlinde::shell {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::SwapPicture(Raster24& picture) {
  SwapPictureUnpainted(picture);
  update();
}

void ImageView::SwapPictureUnpainted(Raster24& picture) {
  std::swap(picture_, picture);
  view_ = imageio::RasterToImage(picture_);
}

// The picture is counted in device pixels: on a scaled screen it is drawn
// into a logical rectangle that covers exactly its own pixels, so no pixel
// is resampled (and without the smoothing hint none would be blended).
void ImageView::paintEvent(QPaintEvent*) {
  if (view_.isNull()) return;
  QPainter painter(this);
  const double scale = devicePixelRatioF();
  painter.drawImage(QRectF(0.0, 0.0, view_.width() / scale, view_.height() / scale), view_);
}

QPoint ImageView::DevicePixelAt(QPointF logical) const {
  const double scale = devicePixelRatioF();
  return {geometry::DevicePixelAt(logical.x(), scale), geometry::DevicePixelAt(logical.y(), scale)};
}

void ImageView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = DevicePixelAt(event->position());
  emit MousePressed(event->button(), event->modifiers(), at.x(), at.y());
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = DevicePixelAt(event->position());
  emit MouseReleased(event->button(), event->modifiers(), at.x(), at.y());
}

void ImageView::wheelEvent(QWheelEvent* event) {
  const QPoint at = DevicePixelAt(event->position());
  emit WheelTurned(event->angleDelta(), event->modifiers(), at.x(), at.y());
  event->accept();
}

}  // namespace morlinde::shell
