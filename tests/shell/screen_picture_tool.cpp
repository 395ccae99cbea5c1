// SPDX-License-Identifier: GPL-3.0-or-later
// A helper of screen_pixels.sh, run outside the viewer:
//   screen_picture_tool grab OUT.png      the whole X screen, in device pixels
//   screen_picture_tool find SHOT.png PICTURE.png
//   screen_picture_tool size PICTURE      prints its width and height
// `find` succeeds when every pixel of PICTURE appears unchanged somewhere in
// SHOT, and prints where; otherwise it prints how close the best place came.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace {

int Grab(const char* out) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    std::fprintf(stderr, "no screen\n");
    return 1;
  }
  const QImage shot = screen->grabWindow(0).toImage();
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(out))) {
    std::fprintf(stderr, "could not grab the screen into %s\n", out);
    return 1;
  }
  return 0;
}

// Rows of the picture that match at (x, y), from the top, stopping at the
// first pixel that differs.
int MatchingRows(const QImage& shot, const QImage& picture, int x, int y) {
  const int bytes = picture.width() * 3;
  for (int r = 0; r < picture.height(); ++r) {
    if (std::memcmp(shot.constScanLine(y + r) + 3 * x, picture.constScanLine(r), bytes) != 0) return r;
  }
  return picture.height();
}

int Find(const char* shotPath, const char* picturePath) {
  const QImage shot = QImage(QString::fromLocal8Bit(shotPath)).convertToFormat(QImage::Format_RGB888);
  const QImage picture = QImage(QString::fromLocal8Bit(picturePath)).convertToFormat(QImage::Format_RGB888);
  if (shot.isNull() || picture.isNull()) {
    std::fprintf(stderr, "could not read %s or %s\n", shotPath, picturePath);
    return 1;
  }
  int best = -1, bestX = 0, bestY = 0;
  for (int y = 0; y + picture.height() <= shot.height(); ++y) {
    for (int x = 0; x + picture.width() <= shot.width(); ++x) {
      const int rows = MatchingRows(shot, picture, x, y);
      if (rows == picture.height()) {
        std::printf("the %dx%d picture is on the screen at (%d, %d), every pixel equal\n", picture.width(),
                    picture.height(), x, y);
        return 0;
      }
      if (rows > best) {
        best = rows;
        bestX = x;
        bestY = y;
      }
    }
  }
  std::printf("the %dx%d picture is not on the %dx%d screen; at best %d rows match, at (%d, %d)\n", picture.width(),
              picture.height(), shot.width(), shot.height(), best, bestX, bestY);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "grab") == 0) {
    QGuiApplication app(argc, argv);
    return Grab(argv[2]);
  }
  if (argc == 3 && std::strcmp(argv[1], "size") == 0) {
    const QImage picture(QString::fromLocal8Bit(argv[2]));
    if (picture.isNull()) return 1;
    std::printf("%d %d\n", picture.width(), picture.height());
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "find") == 0) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return Find(argv[2], argv[3]);
  }
  std::fprintf(stderr, "usage: screen_picture_tool grab OUT.png | find SHOT.png PICTURE.png | size PICTURE\n");
  return 2;
}
