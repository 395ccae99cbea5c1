// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's own floor for start-up: the least a Qt widgets program does
// to show the picture named on its command line.  The picture is decoded by
// the load library on a thread started before the application object, as
// the viewer does, and one window draws it scaled to fit: no controls, no
// display run, no fonts.  bench/step_latency_peers.py times its start-up
// beside the viewers as "qt-floor": what no Qt widgets program showing the
// picture goes below on that machine.
//
//   qt_start_floor PICTURE
//
// Exit 0 when the window is closed, 1 when the picture cannot be loaded,
// 2 for a bad command line.

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <future>
#include <string>

#include "fast_options.h"
#include "load_picture.h"
#include "picture_kind.h"

namespace {

class PictureWindow final : public QWidget {
 public:
  explicit PictureWindow(const QImage& image) : image_(image) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(rect(), image_);
  }

 private:
  QImage image_;
};

}  // namespace

int main(int argc, char* argv[]) {
  using namespace morlinde;
  if (argc != 2) {
    std::fprintf(stderr, "usage: qt_start_floor PICTURE\n");
    return 2;
  }
  const std::string path = argv[1];
  std::future<load::LoadResult> decode = std::async(std::launch::async, [path] {
    return load::LoadPicture(imageio::KindForPath(path), path, {pipeline::FastThreads(), {}});
  });
  QApplication app(argc, argv);
  load::LoadResult picture;
  try {
    picture = decode.get();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qt_start_floor: %s\n", e.what());
    return 1;
  }
  const Raster24& r = picture.raster;
  const QImage image(r.Bits(), r.Width(), r.Height(), static_cast<qsizetype>(r.Stride()), QImage::Format_BGR888);
  QSize size(r.Width(), r.Height());
  const QSize room = QGuiApplication::primaryScreen()->availableSize() * 0.9;
  if (size.width() > room.width() || size.height() > room.height()) size.scale(room, Qt::KeepAspectRatio);
  PictureWindow window(image);
  window.resize(size);
  window.show();
  return QApplication::exec();
}
