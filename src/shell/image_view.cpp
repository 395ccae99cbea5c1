#include "image_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "loader.h"

namespace morlinde::shell {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::SwapPicture(Raster24& picture) {
  std::swap(picture_, picture);
  view_ = imageio::RasterToImage(picture_);
  update();
}

void ImageView::paintEvent(QPaintEvent*) {
  if (view_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), view_);
}

void ImageView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit MousePressed(event->button(), event->modifiers(), at.x(), at.y());
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit MouseReleased(event->button(), event->modifiers(), at.x(), at.y());
}

void ImageView::wheelEvent(QWheelEvent* event) {
  const QPoint at = event->position().toPoint();
  emit WheelTurned(event->angleDelta(), event->modifiers(), at.x(), at.y());
  event->accept();
}

}  // namespace morlinde::shell
