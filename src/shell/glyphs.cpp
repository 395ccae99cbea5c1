// SPDX-License-Identifier: GPL-3.0-or-later
#include "glyphs.h"

#include <QDirIterator>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace morlinde::shell {

namespace {

// Supplies the tool button and window icons, taking the desktop theme's icon first and falling
// back to pictures painted here or built into the program. The window icon's pictures can be
// decoded ahead on another thread: a WindowIconAhead registers itself in `ahead`, and WindowIcon
// collects its result once. Without a registered one, WindowIcon decodes them itself on the
// calling thread.
QPixmap Canvas(int size) {
  QPixmap pixmap(size, size);
  // A new QPixmap has undefined contents; without the fill, whatever the drawing leaves uncovered
  // would show garbage.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QPixmap DrawOpen() {
  QPixmap pixmap = Canvas(16);
  QPainter p(&pixmap);
  p.setPen(QColor(120, 90, 20));
  p.setBrush(QColor(240, 200, 80));
  p.drawRect(1, 4, 13, 10);
  p.drawRect(1, 2, 5, 2);
  p.setBrush(QColor(255, 225, 120));
  p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 14), QPoint(1, 14)}));
  return pixmap;
}

// A floppy disk; `whole` adds a frame corner standing for the whole picture.
QPixmap DrawSave(bool whole) {
  QPixmap pixmap = Canvas(16);
  QPainter p(&pixmap);
  p.setPen(QColor(20, 40, 90));
  p.setBrush(QColor(60, 100, 180));
  // The outline adds one pixel to each extent: 13 by 13 from (1, 1) covers pixels 1 to 14, leaving
  // a one-pixel margin in the 16.
  p.drawRect(1, 1, 13, 13);
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 7, 5);
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(4, 9, 7, 5);
  if (whole) {
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.drawLine(9, 11, 15, 11);
    p.drawLine(14, 10, 14, 15);
  }
  return pixmap;
}

QPixmap DrawCut() {
  QPixmap pixmap = Canvas(16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.2));
  p.drawLine(4, 1, 10, 10);
  p.drawLine(11, 1, 5, 10);
  p.drawEllipse(QPointF(4, 12.5), 2.5, 2.5);
  p.drawEllipse(QPointF(11, 12.5), 2.5, 2.5);
  return pixmap;
}

QPixmap DrawCopy() {
  QPixmap pixmap = Canvas(16);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(1, 1, 9, 10);
  // Painted second, so the front sheet hides the overlapping part of the back one.
  p.drawRect(5, 4, 9, 10);
  return pixmap;
}

QPixmap DrawPaste() {
  QPixmap pixmap = Canvas(16);
  QPainter p(&pixmap);
  p.setPen(QColor(90, 60, 20));
  p.setBrush(QColor(190, 140, 70));
  p.drawRect(2, 2, 10, 12);
  p.setBrush(Qt::white);
  p.drawRect(6, 6, 8, 9);
  p.setBrush(QColor(120, 120, 120));
  p.drawRect(5, 1, 4, 2);
  return pixmap;
}

// The fallback is an argument, so it is drawn even when the theme has the icon.
QIcon Themed(const char* name, const QPixmap& fallback) {
  return QIcon::fromTheme(QString::fromLatin1(name), QIcon(fallback));
}

// Every size tools/make_icons.py draws, built into the program: each
// picture of each file, as QIcon::addFile would take them.
std::vector<QImage> BuiltinIconImages() {
  std::vector<QImage> images;
  QDirIterator sizes(QStringLiteral(":/icons"), {QStringLiteral(MORLINDE_APP_ID ".png")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (sizes.hasNext()) {
    // One file may hold several pictures: read() is repeated until it fails, so an unreadable file
    // simply adds none.
    QImageReader reader(sizes.next());
    QImage image;
    while (reader.read(&image)) images.push_back(image);
  }
  return images;
}

// Not owned, and not locked: making, taking and destroying belong on one thread.
WindowIconAhead* ahead = nullptr;

}  // namespace

QIcon ToolGlyph(int index) {
  switch (index) {
    case 0:
      return Themed("edit-cut", DrawCut());
    case 1:
      return Themed("edit-copy", DrawCopy());
    case 2:
      return Themed("edit-paste", DrawPaste());
    case 7:
      return Themed("document-open", DrawOpen());
    case 8:
      return Themed("document-save", DrawSave(false));
    case 9:
      return Themed("document-save-as", DrawSave(true));
    default:
      return {};
  }
}

QIcon WindowIcon() {
  QIcon builtin;
  for (const QImage& image : ahead != nullptr ? ahead->Take() : BuiltinIconImages()) {
    // The worker delivers QImage because QPixmap belongs to the GUI thread; the conversion
    // therefore waits until here.
    builtin.addPixmap(QPixmap::fromImage(image));
  }
  return QIcon::fromTheme(QStringLiteral(MORLINDE_APP_ID), builtin);
}

// Decoding the pictures is most of the cost of the icon, and the window is
// built meanwhile.
WindowIconAhead::WindowIconAhead() : images_(std::async(std::launch::async, BuiltinIconImages)) {
  // The first one registered stays; a second made meanwhile is not seen by WindowIcon.
  if (ahead == nullptr) ahead = this;
}

WindowIconAhead::~WindowIconAhead() {
  if (ahead == this) ahead = nullptr;
  // After Take the future is no longer valid, and waiting on it would be undefined.
  if (images_.valid()) images_.wait();
}

// Unregisters before get(), which blocks until the decode ends and empties the future; a repeated
// call decodes afresh.
std::vector<QImage> WindowIconAhead::Take() {
  if (ahead == this) ahead = nullptr;
  return images_.valid() ? images_.get() : BuiltinIconImages();
}

}  // namespace morlinde::shell
