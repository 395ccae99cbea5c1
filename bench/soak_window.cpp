// SPDX-License-Identifier: GPL-3.0-or-later
// Long runs through the real window on the offscreen platform, run by hand:
// the slide show stepping 2,000 times through a folder of 50 pictures of
// the five kinds, then a 15000 x 15000 whole-picture save followed by a
// normal redraw.  Prints the resident memory at each point; the figures go
// in notes.
//
//   soak_window [STEPS]

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QToolButton>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "main_window.h"
#include "scripted_window.h"

using namespace morlinde;

namespace {

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0;
  long long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// 50 photo-like pictures, ten of each kind, of sizes from 640 x 480 up.
void WriteFolder(const QTemporaryDir& dir) {
  const char* kinds[] = {"bmp", "jpg", "tif", "gif", "png"};
  for (int i = 0; i < 50; ++i) {
    Raster24 picture;
    bench::FillPhotoLike(picture, 640 + 37 * i, 480 + 23 * i);
    imageio::WritePicture(picture,
                          dir.filePath(QStringLiteral("p%1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(kinds[i % 5])));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const int steps = argc > 1 ? std::atoi(argv[1]) : 2000;
  QTemporaryDir dir;
  WriteFolder(dir);

  bench::ScriptedDialogs scripted;
  scripted.path = dir.filePath(QStringLiteral("p00.bmp"));
  ViewerState state;
  shell::TSDIAppForm form(state, {});
  form.show();
  form.ToolButton1->click();

  // A full lap first, so every kind's decoder and every size has been seen.
  for (int i = 0; i < 50; ++i) {
    form.Timer1Timer();
    QApplication::processEvents();
  }
  const double before = ResidentMiB();
  for (int i = 0; i < steps; ++i) {
    form.Timer1Timer();
    QApplication::processEvents();
    if ((i + 1) % 500 == 0) std::printf("after %5d steps: %7.1f MiB\n", i + 1, ResidentMiB());
  }
  const double after = ResidentMiB();
  std::printf("slide show, %d steps: %.1f MiB before, %.1f MiB after (%+.1f %%)\n", steps, before, after,
              100.0 * (after - before) / before);

  // The whole picture of a 3000 x 3000 source at 500 %: 15000 x 15000.
  bench::PrepareSource(scripted, dir, 3000, 3000);
  form.CheckBox_A->setChecked(false);
  form.ToolButton1->click();
  state.ratio = 100;
  form.ImgDisp();
  const double shown = ResidentMiB();
  state.ratio = 500;
  scripted.path = dir.filePath(QStringLiteral("whole.bmp"));
  form.ToolButton3->click();
  const double saved = ResidentMiB();
  state.ratio = 100;
  form.ImgDisp();
  std::printf("whole-picture save: %.1f MiB before, %.1f MiB after the save, %.1f MiB after a normal redraw\n", shown,
              saved, ResidentMiB());
  return 0;
}
